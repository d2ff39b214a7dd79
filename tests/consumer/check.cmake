# Builds the consumer project against the package installed in PREFIX with
# find_package(ini), and runs its program PROGRAM on a small INI file.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
run("configuring the consumer" ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/build"
  -DCMAKE_PREFIX_PATH=${PREFIX} "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("building ${PROGRAM}" ${CMAKE_COMMAND} --build "${WORK}/build" --target ${PROGRAM})
file(WRITE "${WORK}/t.ini" "[s]\nk = found\n")
execute_process(COMMAND "${WORK}/build/${PROGRAM}" "${WORK}/t.ini"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "FOUND\n")
  message(FATAL_ERROR "${PROGRAM} gave ${rc}: ${out}")
endif()
