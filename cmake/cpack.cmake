# The Debian package that "cpack" builds in the build tree (the install
# rules under /usr): the command, the library, its header, ini.pc, the
# CMake package, the manual page and the documents. Its version is the
# project's. Only a build of this project on its own has it, so that a
# parent project's CPack stays its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ini)
set(CPACK_PACKAGE_VENDOR "The initest authors")
set(CPACK_PACKAGE_CONTACT "The initest authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "The ini command reads, replaces, adds and removes values of INI files \
from scripts; the library gives C and C++ programs the same calls, \
with the header, a pkg-config file and a CMake package.")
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
include(CPack)
