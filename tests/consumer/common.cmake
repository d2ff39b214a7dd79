# Helpers of the scripts here, each run as "cmake -P" by a test.

# Runs the command after `what`; stops the test with its output when it
# fails. The output is left in run_output.
function(run what)
  run_in("" "${what}" ${ARGN})
  set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

# The same in the directory `dir` ("" for the current one).
function(run_in dir what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Sets `var` to the files below `dir`, relative to it and sorted.
function(list_files var dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()
