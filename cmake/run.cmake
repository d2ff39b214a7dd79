# Runs initest in RUN_DIR. The sample is copied in only when the directory
# holds no "test.ini" yet, so that a second run shows what the first one's
# update wrote; delete RUN_DIR/test.ini to start again from the sample.
if(NOT EXISTS "${RUN_DIR}/test.ini")
  file(MAKE_DIRECTORY "${RUN_DIR}")
  file(COPY_FILE "${SAMPLE}" "${RUN_DIR}/test.ini")
endif()
execute_process(COMMAND "${INITEST}" WORKING_DIRECTORY "${RUN_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "initest ended with ${status}")
endif()
