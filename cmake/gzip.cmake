# Compresses IN into OUT with GZIP at its best, without a name or a time
# in the header (so the same file always gives the same bytes), as Debian
# wants its manual pages and changelogs: "cmake -P" at build time.
execute_process(COMMAND "${GZIP}" -9 -n -c "${IN}" OUTPUT_FILE "${OUT}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${GZIP} -9 -n -c ${IN} failed (${rc})")
endif()
