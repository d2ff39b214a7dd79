# Builds the parent project (PARENT), which uses this one (SOURCE) as a
# subproject through add_subdirectory and through FetchContent, without
# GoogleTest to be found. Each time it must build only the parent's program
# and the module's library, run its own target "run", and install only its
# own program. With tests and benchmark turned on in the subproject, every
# target must still carry the prefix ini_.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")

# The programs and libraries below `dir`, but for CMake's own.
function(list_built var dir)
  execute_process(COMMAND find "${dir}" -path "*/CMakeFiles" -prune -o -type f
    ( -perm -u+x -o -name "*.a" -o -name "*.so*" ) -printf "%P\n"
    OUTPUT_VARIABLE files)
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

foreach(mode add_subdirectory FetchContent)
  set(build "${WORK}/${mode}/build")
  set(fetch OFF)
  set(lib ini/libini.a)
  if(mode STREQUAL FetchContent)
    set(fetch ON)
    set(lib _deps/ini-build/libini.a)
  endif()
  run("configuring the parent (${mode})" ${CMAKE_COMMAND} -S "${PARENT}" -B "${build}"
    -DINI_SOURCE=${SOURCE} -DINI_FETCH=${fetch}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  run("building the parent (${mode})" ${CMAKE_COMMAND} --build "${build}")
  list_built(built "${build}")
  set(expected app ${lib})
  list(SORT expected)
  if(NOT built STREQUAL expected)
    message(FATAL_ERROR "the parent (${mode}) built: ${built}")
  endif()

  run("the parent's run target (${mode})" ${CMAKE_COMMAND} --build "${build}" --target run)
  if(NOT run_output MATCHES "parent: PARENT\n")
    message(FATAL_ERROR "the parent's run target (${mode}) printed:\n${run_output}")
  endif()

  run("installing the parent (${mode})" ${CMAKE_COMMAND} --install "${build}"
    --prefix "${WORK}/${mode}/prefix")
  list_files(installed "${WORK}/${mode}/prefix")
  if(NOT installed STREQUAL "bin/app")
    message(FATAL_ERROR "the parent (${mode}) installed: ${installed}")
  endif()
endforeach()

# Everything on: only configured, to see every target's name.
run("configuring the parent with the subproject's tests" ${CMAKE_COMMAND}
  -S "${PARENT}" -B "${WORK}/all" -DINI_SOURCE=${SOURCE}
  -DINI_BUILD_TESTS=ON -DINI_BUILD_BENCH=ON -DINI_INSTALL=ON)
