# The run workflow on a copy of the sources in WORK, with GoogleTest not to
# be found: its configure and build steps must run initest on the sample.
# The copy leaves out the build trees (build*/ and BUILD) and .git.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/source")
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*" "${SOURCE}/.*")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^(build.*|\\.git|\\.|\\.\\.)$")
    continue()
  endif()
  cmake_path(APPEND SOURCE "${entry}" OUTPUT_VARIABLE path)
  cmake_path(IS_PREFIX path "${BUILD}" NORMALIZE holds_build)
  if(holds_build)
    continue()
  endif()
  file(COPY "${path}" DESTINATION "${WORK}/source")
endforeach()

# Both steps as "cmake --workflow --preset run" takes them, with one
# variable more for the configure step.
run_in("${WORK}/source" "configure preset run" ${CMAKE_COMMAND} --preset run
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
execute_process(COMMAND ${CMAKE_COMMAND} --build --preset run
  WORKING_DIRECTORY "${WORK}/source" RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\nFound Data: 1\n.*\nUpdate Successful\n")
  message(FATAL_ERROR "build preset run gave ${rc}:\n${out}")
endif()
