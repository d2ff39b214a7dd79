# Checks that the project carries its license, the MIT license of the
# initest authors, and installs it into PREFIX/DOCDIR.
set(license "${SOURCE}/LICENSE")
if(NOT EXISTS "${license}")
  message(FATAL_ERROR "there is no LICENSE file")
endif()
file(READ "${license}" text)
if(NOT text MATCHES "^MIT License\n"
   OR NOT text MATCHES "\nCopyright \\(c\\) [0-9]+ The initest authors\n")
  message(FATAL_ERROR "LICENSE is not the MIT license of the initest authors")
endif()
set(installed "${PREFIX}/${DOCDIR}/LICENSE")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "LICENSE is not installed as ${installed}")
endif()
file(READ "${installed}" copy)
if(NOT copy STREQUAL text)
  message(FATAL_ERROR "the installed ${installed} differs from LICENSE")
endif()
