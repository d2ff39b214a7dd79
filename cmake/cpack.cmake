# The Debian package that "cpack" builds in the build tree (the install
# rules under /usr): the command, the library, its header, ini.pc, the
# CMake package, the manual page and the documents (CHANGELOG.md as
# changelog.gz), and Debian's own files (cmake/debian/): the copyright
# file, the Debian changelog and lintian's overrides. Its version is the project's, with the Debian revision of the
# changelog's latest entry. Only a build of this project on its own has
# it, so that a parent project's CPack stays its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ini)
set(CPACK_PACKAGE_VENDOR "The initest authors")
set(CPACK_PACKAGE_CONTACT "ini maintainers <ini@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "The ini command reads, replaces, adds and removes values of INI files
from scripts; the library gives C and C++ programs the same calls, with
the header, a pkg-config file and a CMake package.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# The C library's version that the command needs, as dpkg-shlibdeps (of
# dpkg-dev) finds it; without it, any.
find_program(INI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(INI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()

# The revision, from the first line of the Debian changelog, "ini
# (VERSION-REVISION) ...": a new version of the project needs an entry of
# its own there (the package's test fails without one).
set(ini_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
file(STRINGS ${ini_debian}/changelog ini_latest LIMIT_COUNT 1)
if(NOT ini_latest MATCHES "^ini \\(([^()]+)-([^()-]+)\\) ")
  message(FATAL_ERROR "${ini_debian}/changelog does not begin with an entry "
    "\"ini (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${ini_debian}/changelog has no entry for "
    "${PROJECT_VERSION} (its latest is ${CMAKE_MATCH_1})")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# The copyright file, in Debian's machine-readable form, of LICENSE: its
# copyright line and its text as the Expat license's.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ini_license)
if(NOT ini_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\"")
endif()
set(ini_copyright ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" ini_license)
string(REPLACE "\n\n" "\n.\n" ini_license "${ini_license}")
string(REPLACE "\n" "\n " ini_license " ${ini_license}")
configure_file(${ini_debian}/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright
  @ONLY)
configure_file(${ini_debian}/changelog
  ${PROJECT_BINARY_DIR}/debian/changelog.Debian COPYONLY)
ini_gzip(ini_debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian
  ini_changelog)

# Debian's files are in the package alone ("cmake --install" leaves them
# out): the install rules of every component, then theirs.
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${ini_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${ini_debian}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ini
  COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};ini;ALL;/;${PROJECT_BINARY_DIR};ini;debian;/")
# The project's CHANGELOG.md is changelog.gz there.
set(CPACK_PRE_BUILD_SCRIPTS ${ini_debian}/pre-build.cmake)
set(CPACK_INI_GZIP ${INI_GZIP})
set(CPACK_INI_DOCDIR ${CMAKE_INSTALL_DOCDIR})
include(CPack)
