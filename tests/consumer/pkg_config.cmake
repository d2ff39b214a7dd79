# Compiles the consumer's C program with the flags that
# "pkg-config --cflags --libs ini" gives for the package installed in
# PREFIX, and runs it. Prints "SKIPPED:" when there is no pkg-config.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
if(NOT PKG_CONFIG)
  message("SKIPPED: pkg-config is not installed; apt-get install pkgconf brings it")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Only the installed prefix: a system-wide ini.pc must not stand in for it.
set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/${LIBDIR}/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

run("pkg-config --modversion ini" ${PKG_CONFIG} --modversion ini)
string(STRIP "${run_output}" version)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "ini.pc says version ${version}, the project ${VERSION}")
endif()
run("pkg-config --cflags --libs ini" ${PKG_CONFIG} --cflags --libs ini)
separate_arguments(flags UNIX_COMMAND "${run_output}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
run("compiling with ${flags}" ${CC} -std=c89 -pedantic -Werror
  "${SOURCE}" ${flags} ${link_flags} -o "${WORK}/consumer")

file(WRITE "${WORK}/t.ini" "[s]\nk = found\n")
execute_process(COMMAND "${WORK}/consumer" "${WORK}/t.ini"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "FOUND\n")
  message(FATAL_ERROR "consumer gave ${rc}: ${out}")
endif()
