# Builds the Debian package of the build tree BUILD with cpack in WORK,
# checks its version (VERSION and the revision of the latest entry of the
# Debian changelog CHANGELOG, which must be of VERSION) and contents,
# unpacks it with dpkg-deb -x (it is never installed) and runs the unpacked
# ini: --version, and a lookup. Its compressed files are read with GZIP.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
if(NOT DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb is not installed (apt-get install dpkg)")
endif()
file(STRINGS "${CHANGELOG}" latest LIMIT_COUNT 1)
string(REPLACE "." "[.]" version_pattern "${VERSION}")
if(NOT latest MATCHES "^ini \\(${version_pattern}-([^()-]+)\\) ")
  message(FATAL_ERROR "the Debian changelog's latest entry is not one of "
    "${VERSION}: ${latest}\n(add an entry \"ini (${VERSION}-1) ...\" to "
    "${CHANGELOG})")
endif()
set(deb_version ${VERSION}-${CMAKE_MATCH_1})
run("cpack" ${CPACK} -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}")
file(GLOB deb "${WORK}/ini_${deb_version}_*.deb")
if(NOT deb)
  message(FATAL_ERROR "no ini_${deb_version}_*.deb in ${WORK}:\n${run_output}")
endif()
run("dpkg-deb -f" ${DPKG_DEB} -f "${deb}" Package Version Maintainer)
if(NOT run_output MATCHES
    "^Package: ini\nVersion: ${version_pattern}-[^\n]+\nMaintainer: [^\n<]+ <[^\n@]+@[^\n]+>\n$"
   OR NOT run_output MATCHES "Version: ${deb_version}\n")
  message(FATAL_ERROR "the package's control says:\n${run_output}")
endif()

set(root "${WORK}/root")
run("dpkg-deb -x" ${DPKG_DEB} -x "${deb}" "${root}")
# Each file, and the version or other text where it holds one (a .gz
# file's text once uncompressed).
foreach(entry "usr/bin/ini" "usr/include/ini/ini.h"
    "usr/lib/pkgconfig/ini.pc|Version: ${VERSION}\n"
    "usr/lib/cmake/ini/ini-config.cmake"
    "usr/lib/cmake/ini/ini-config-version.cmake|\"${VERSION}\""
    "usr/share/man/man1/ini.1.gz|\"ini ${VERSION}\""
    "usr/share/doc/ini/LICENSE" "usr/share/doc/ini/changelog.gz|# Changes\n"
    "usr/share/doc/ini/changelog.Debian.gz|ini (${deb_version}) "
    "usr/share/doc/ini/copyright|\nLicense: Expat\n"
    "usr/share/lintian/overrides/ini")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package has no /${file}")
  endif()
  list(LENGTH entry parts)
  if(parts GREATER 1)
    list(GET entry 1 text)
    if(file MATCHES "[.]gz$")
      run("gzip -dc" ${GZIP} -dc "${root}/${file}")
      set(content "${run_output}")
    else()
      file(READ "${root}/${file}" content)
    endif()
    string(FIND "${content}" "${text}" at)
    if(at LESS 0)
      message(FATAL_ERROR "/${file} does not hold ${text}:\n${content}")
    endif()
  endif()
endforeach()
file(GLOB libraries "${root}/usr/lib/libini.*")
if(NOT libraries)
  message(FATAL_ERROR "the package has no library in /usr/lib")
endif()

execute_process(COMMAND "${root}/usr/bin/ini" --version
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "ini ${VERSION}\n" OR err)
  message(FATAL_ERROR "the unpacked ini --version gave ${rc}: ${out}${err}")
endif()
file(WRITE "${WORK}/app.ini" "[display]\r\nmode = vga\r\n")
execute_process(COMMAND "${root}/usr/bin/ini" get app.ini display mode
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "vga\n" OR err)
  message(FATAL_ERROR "the unpacked ini get gave ${rc}: ${out}${err}")
endif()
