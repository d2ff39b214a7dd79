# The Windows build's tests, run under Wine through CTest's emulator
# (wine.sh, with a Wine prefix of the build tree's own).
#
# GoogleTest is built here from Debian's sources (googletest), with this
# toolchain.
set(INI_GTEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's sources, built for Windows with the tests")
if(NOT EXISTS ${INI_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "The Windows tests need GoogleTest's sources in "
    "${INI_GTEST_SOURCE} (apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${INI_GTEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest
  EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

find_program(INI_WINE wine)
if(NOT INI_WINE)
  message(FATAL_ERROR "The Windows tests need Wine (apt-get install wine)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR sh
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh ${PROJECT_BINARY_DIR}/wine)

# The module and the platform layer with the test seam (its counting in
# seam/), and the unit tests over them, with the streams' own buffer and
# with the smallest.
set(windows_test_sources
  line_rules_test.cpp stream_test.cpp header_filter_test.cpp get_value_test.cpp
  set_value_test.cpp
  fault_test.cpp kill_test.cpp update_safety_test.cpp concurrency_test.cpp
  update_ops.cpp
  reason_test.cpp initest_test.cpp property_test.cpp common_test.cpp
  common_property_test.cpp
  ini_model.cpp common_model.cpp common_calls.cpp journal_record.cpp
  windows/windows_test.cpp)

# Tests that Wine cannot run, left out of the list (a skipped test fails
# CI): Wine makes no symbolic links (CreateSymbolicLinkW reports success
# and creates nothing), so the tests of links to tmp.ini and to INI files
# would test nothing. On Windows, with the right to make links, they run.
set(INI_WINE_EXCLUDED
  Stream.CreatesOnlyANewFileForItsOwner
  Stream.CreatesANewFileAsAnyNewFile
  Stream.ScratchFileIsNeverOpenedThroughALink
  Stream.TellsWhetherTwoNamesAreOneFile
  SetValue.TouchesNoTmpThatIsNotItsOwn
  SetValue.NeverFollowsATmpLink)
# And with the smallest buffer, the kill table: its thousands of kill
# points, a process started for each, take Wine many minutes (the fault
# table, in-process, runs there).
set(INI_WINE_EXCLUDED_SMALL Kill.AtEveryStepNothingIsLostOrMixed)

function(add_windows_unit_tests name buffer_size)
  add_library(${name}_seam STATIC ${INI_MODULE_SOURCES}
    ${INI_PLATFORM_SOURCES} ${INI_WINDOWS_SOURCES}
    seam/seam.cpp seam/seam_windows.cpp)
  target_compile_definitions(${name}_seam PUBLIC PLAT_TEST_SEAM
    PLAT_BUF_SIZE=${buffer_size})
  target_include_directories(${name}_seam PUBLIC
    ${PROJECT_SOURCE_DIR}/ini/include ${PROJECT_SOURCE_DIR}/ini
    ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/platform/windows)
  target_link_libraries(${name}_seam PUBLIC bcrypt advapi32)

  add_windows_test_program(${name} ${windows_test_sources} ${ARGN})
  target_link_libraries(${name} PRIVATE ${name}_seam)
  # Each listing's step opens and locks the file: 3,000 files take Wine
  # some 15 minutes, 300 a minute and a half; so the common rules'
  # properties take a third of their files.
  target_compile_definitions(${name} PRIVATE PROPERTY_LISTING_FILES=300
    COMMON_PROPERTY_FILES=500)
endfunction()

# A test program beside the programs it runs (test_program() finds them
# there), with the child processes' entry (windows/test_main.cpp).
function(add_windows_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" EXCLUDE)
  set(excluded ${INI_WINE_EXCLUDED} ${arg_EXCLUDE})
  list(JOIN excluded ":" excluded)
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS} windows/test_main.cpp
    child.cpp test_util.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/platform/windows)
  target_link_libraries(${name} PRIVATE gtest)
  target_link_options(${name} PRIVATE -municode)
  target_compile_definitions(${name} PRIVATE
    "INITEST_PATH=test_program(\"initest.exe\")"
    "INI_CMD_PATH=test_program(\"ini.exe\")"
    SAMPLE_PATH="${PROJECT_SOURCE_DIR}/samples/test.ini"
    JOURNALS_PATH="${PROJECT_SOURCE_DIR}/tests/journals")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  add_dependencies(${name} ini_initest ini_cmd)
  gtest_discover_tests(${name} TEST_PREFIX ${name}.
    TEST_FILTER -${excluded} DISCOVERY_TIMEOUT 60)
endfunction()

add_windows_unit_tests(ini_tests ${INI_BUF_SIZE})
add_windows_unit_tests(ini_tests_small_buffer 100
  EXCLUDE ${INI_WINE_EXCLUDED_SMALL})

# The ini command, run as a script runs it, and its messages through its
# own sources.
add_windows_test_program(ini_inicmd_tests inicmd_test.cpp
  ${ini_cmd_dir}/cmd_msg.cpp ${ini_cmd_dir}/cmd_call.cpp)
target_include_directories(ini_inicmd_tests PRIVATE ${ini_cmd_dir}
  ${PROJECT_SOURCE_DIR}/ini/include)
target_link_libraries(ini_inicmd_tests PRIVATE ini_console)
target_compile_definitions(ini_inicmd_tests PRIVATE
  INI_VERSION="${PROJECT_VERSION}")

# The fixtures that the Linux and the DOS builds run on: initest.exe must
# leave the same results, its newlines CR LF.
add_test(NAME windows_fixtures
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/run_fixtures.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/windows/initest_lf.sh
          ${CMAKE_CURRENT_SOURCE_DIR}/fixtures
          ${CMAKE_CURRENT_BINARY_DIR}/windows_fixtures)
set_tests_properties(windows_fixtures PROPERTIES ENVIRONMENT
  "INI_WINE_RUN=${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh;INI_WINE_PREFIX=${PROJECT_BINARY_DIR}/wine;INI_INITEST=$<TARGET_FILE:ini_initest>")

# The installed package in another project, static and as a DLL.
add_test(NAME windows_package
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/windows_package
          -DOBJDUMP=${CMAKE_OBJDUMP}
          -DWINE_RUN=${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh
          -DPREFIX_WINE=${PROJECT_BINARY_DIR}/wine
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/package.cmake)

# ini.h: plain C89 to C++20 with this compiler too, with -pedantic and
# warnings as errors, for the static library, the DLL and its users.
foreach(use static INI_DLL INI_BUILDING_DLL)
  set(define -D${use})
  if(use STREQUAL static)
    set(define -UINI_DLL)
  endif()
  add_test(NAME windows_header_${use} COMMAND ${CMAKE_COMMAND}
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/consumer/header_${use}
    "-DCC=${CMAKE_C_COMPILER};${define}" "-DCXX=${CMAKE_CXX_COMPILER};${define}"
    -DINCLUDE=${PROJECT_SOURCE_DIR}/ini/include
    -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/header.cmake)
endforeach()
