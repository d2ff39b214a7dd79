# Checks the programs installed in PREFIX: never the test driver, which
# rewrites ./test.ini wherever it runs, but the command-line tool PROGRAM
# when the build has one; and no program touches ./test.ini when run with
# --help.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
file(GLOB programs LIST_DIRECTORIES false "${PREFIX}/${BINDIR}/*")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  if(name MATCHES "^initest")
    message(FATAL_ERROR "the test driver is installed: ${program}")
  endif()
endforeach()
if(PROGRAM AND NOT EXISTS "${PREFIX}/${BINDIR}/${PROGRAM}")
  message(FATAL_ERROR "${PROGRAM} is not installed in ${PREFIX}/${BINDIR}")
endif()

set(text "[header1]\na = keepme\n")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  file(WRITE "${WORK}/${name}/test.ini" "${text}")
  execute_process(COMMAND "${program}" --help
    WORKING_DIRECTORY "${WORK}/${name}" OUTPUT_QUIET ERROR_QUIET)
  file(READ "${WORK}/${name}/test.ini" after)
  list_files(left "${WORK}/${name}")
  if(NOT after STREQUAL text OR NOT left STREQUAL "test.ini")
    message(FATAL_ERROR "${name} --help changed ./test.ini to:\n${after}"
      "and left: ${left}")
  endif()
endforeach()
