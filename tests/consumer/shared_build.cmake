# Builds the project from SOURCE with BUILD_SHARED_LIBS=ON in WORK: the
# library is libini.so.VERSION with the SONAME libini.so.MAJOR and exports
# the functions that ini.h declares with INI_API and nothing else; installed, it serves the
# consumer project (CONSUMER) through find_package.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
run("configuring the shared build" ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/build"
  -DBUILD_SHARED_LIBS=ON -DINI_BUILD_TESTS=OFF -DINI_BUILD_BENCH=OFF
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_LIBDIR=lib)
run("building the shared build" ${CMAKE_COMMAND} --build "${WORK}/build")
run("installing the shared build" ${CMAKE_COMMAND} --install "${WORK}/build"
  --prefix "${WORK}/prefix")

string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(library "${WORK}/prefix/lib/libini.so.${VERSION}")
foreach(file libini.so libini.so.${major} libini.so.${VERSION})
  if(NOT EXISTS "${WORK}/prefix/lib/${file}")
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
if(EXISTS "${WORK}/prefix/lib/libini.a")
  message(FATAL_ERROR "the shared build installed libini.a as well")
endif()

run("readelf -d" ${READELF} -d "${library}")
if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libini\\.so\\.${major}\\]")
  message(FATAL_ERROR "no SONAME libini.so.${major}:\n${run_output}")
endif()

run("nm -D" ${NM} -D --defined-only "${library}")
string(REGEX MATCHALL "[^ \n]+\n" symbols "${run_output}")
string(REPLACE "\n" "" symbols "${symbols}")
list(SORT symbols)
file(READ "${SOURCE}/ini/include/ini/ini.h" header)
string(REGEX MATCHALL "INI_API [a-z0-9_]+ ([a-z0-9_]+)\\(" declared "${header}")
list(TRANSFORM declared REPLACE "INI_API [a-z0-9_]+ ([a-z0-9_]+)\\(" "\\1")
list(SORT declared)
if(NOT declared OR NOT symbols STREQUAL declared)
  message(FATAL_ERROR "libini.so exports other functions than ini.h "
    "declares (${declared}):\n${run_output}")
endif()

run("configuring the consumer" ${CMAKE_COMMAND} -S "${CONSUMER}"
  -B "${WORK}/consumer" -DCMAKE_PREFIX_PATH=${WORK}/prefix)
run("building the consumer" ${CMAKE_COMMAND} --build "${WORK}/consumer"
  --target consumer)
file(WRITE "${WORK}/t.ini" "[s]\nk = found\n")
execute_process(COMMAND "${WORK}/consumer/consumer" "${WORK}/t.ini"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "FOUND\n")
  message(FATAL_ERROR "consumer gave ${rc}: ${out}")
endif()
run("readelf -d consumer" ${READELF} -d "${WORK}/consumer/consumer")
if(NOT run_output MATCHES "\\(NEEDED\\)[^\n]*\\[libini\\.so\\.${major}\\]")
  message(FATAL_ERROR "the consumer does not use libini.so.${major}:\n${run_output}")
endif()

# The installed ini finds libini.so.MAJOR from wherever the prefix is
# moved to, without LD_LIBRARY_PATH.
file(RENAME "${WORK}/prefix" "${WORK}/moved")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
  "${WORK}/moved/bin/ini" --version
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "ini ${VERSION}\n")
  message(FATAL_ERROR "the installed ini --version gave ${rc}: ${out}${err}")
endif()
