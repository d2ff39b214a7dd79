# The DOS build's tests, on the host: INITEST.COM and INI.COM inside DOSBox
# and under the FreeDOS kernel in QEMU, on the same fixtures and cases;
# INI.COM and PLATEST.COM with a second drive of each case's own
# (write-protected, missing, full); and a DOS program of another project built from the installed
# package.
set(INI_FREEDOS_IMAGE "" CACHE FILEPATH
  "FreeDOS boot floppy (1.44 MB) for the FreeDOS tests; none: skipped")
set(dos_tests ${PROJECT_SOURCE_DIR}/tests/dos)

# PLATEST.COM: the backend's calls that no INI.COM case shows by itself.
ini_add_com(platest_com PLATEST 10240 ${dos_tests}/platest.cpp)
target_include_directories(platest_com PRIVATE
  ${PROJECT_SOURCE_DIR}/platform ${dos_dir})

# ERR.COM, beside INI.COM, runs it with its error output in a file, which
# the DOS shells cannot redirect: the cases check the messages with it.
ini_add_com(ini_err_com ERR 10240 ${dos_tests}/err.cpp)
target_include_directories(ini_err_com PRIVATE ${dos_dir})

# MSGTEST.COM, beside INI.COM: the command's message table
# (tests/message_table.h), said by the command's own sources on DOS.
ini_add_com(msgtest_com MSGTEST 16384 ${dos_tests}/msgtest.cpp
  ${ini_cmd_dir}/cmd_msg.cpp ${ini_cmd_dir}/cmd_call.cpp)
target_include_directories(msgtest_com PRIVATE ${ini_cmd_dir}
  ${PROJECT_SOURCE_DIR}/tests ${dos_dir})
target_link_libraries(msgtest_com PRIVATE ini_console)

# The command's cases, those over the edit operations, those under the
# common rules and those of its messages.
set(dos_cases "${dos_tests}/cases.txt:${dos_tests}/edit_cases.txt:${dos_tests}/common_cases.txt:${dos_tests}/message_cases.txt")

foreach(dos dosbox freedos)
  add_test(NAME ${dos}_programs
    COMMAND bash ${dos_tests}/run_dos.sh ${dos}
            $<TARGET_FILE:initest_com> $<TARGET_FILE:ini_cmd>
            ${PROJECT_SOURCE_DIR}/tests/fixtures ${dos_cases}
            ${PROJECT_BINARY_DIR}/${dos} ${INI_FREEDOS_IMAGE})
  set_tests_properties(${dos}_programs PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300)
  add_test(NAME ${dos}_drives
    COMMAND bash ${dos_tests}/run_drives.sh ${dos} $<TARGET_FILE:ini_cmd>
            $<TARGET_FILE:platest_com> ${dos_tests}/drives.txt ${PROJECT_BINARY_DIR}/${dos}-drives
            ${INI_FREEDOS_IMAGE})
  set_tests_properties(${dos}_drives PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
add_dependencies(ini_cmd ini_err_com msgtest_com)

add_test(NAME dos_package
  COMMAND bash ${dos_tests}/consumer/check.sh ${PROJECT_BINARY_DIR}
          ${dos_tests}/consumer ${PROJECT_BINARY_DIR}/consumer)
set_tests_properties(dos_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

# The FreeDOS package, unpacked and run in DOSBox.
add_test(NAME freedos_package
  COMMAND bash ${dos_tests}/freedos_zip.sh ${ini_zip} ${PROJECT_VERSION}
          ${PROJECT_BINARY_DIR}/freedos-zip)
set_tests_properties(freedos_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
