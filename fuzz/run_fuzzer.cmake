# Runs one fuzz target with its progress in LOG, then prints one line: the
# executions, the coverage and the result. On a failure it prints the end
# of the log too, with the crash report and the input that caused it.
#
#   cmake -DFUZZER=path -DLOG=file -DARGS=list -P run_fuzzer.cmake
get_filename_component(name "${FUZZER}" NAME)
execute_process(COMMAND "${FUZZER}" ${ARGS}
  OUTPUT_FILE "${LOG}" ERROR_FILE "${LOG}" RESULT_VARIABLE rc)

# libFuzzer's last status line: "#N DONE cov: ... ft: ... corp: ...".
file(STRINGS "${LOG}" done_lines REGEX "^#[0-9]+[\t ]+DONE ")
if(done_lines)
  list(GET done_lines -1 done)
  string(REGEX REPLACE "^#([0-9]+)[\t ]+DONE +" "\\1 runs, " done "${done}")
else()
  set(done "no final status")
endif()
if(rc EQUAL 0)
  message("${name}: ${done}: no failure (log: ${LOG})")
else()
  execute_process(COMMAND tail -n 60 "${LOG}")
  message(FATAL_ERROR "${name}: ${done}: failed with ${rc} (log: ${LOG})")
endif()
