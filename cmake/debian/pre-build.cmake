# Run by cpack on the package's files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the project's CHANGELOG.md becomes
# changelog.gz, the name that Debian gives a package's upstream changes,
# beside the Debian changelog, changelog.Debian.gz.
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
string(APPEND doc "/${CPACK_INI_DOCDIR}")
if(CPACK_INI_GZIP AND EXISTS "${doc}/CHANGELOG.md")
  set(GZIP "${CPACK_INI_GZIP}")
  set(IN "${doc}/CHANGELOG.md")
  set(OUT "${doc}/changelog.gz")
  include(${CMAKE_CURRENT_LIST_DIR}/../gzip.cmake)
  file(REMOVE "${doc}/CHANGELOG.md")
endif()
