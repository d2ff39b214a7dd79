# INITEST.COM from the same module and driver sources, with the DOS backend
# of the platform layer in place of the Linux one.
set(dos_dir ${PROJECT_SOURCE_DIR}/platform/dos)
add_executable(initest_com
  ${INI_MODULE_SOURCES}
  initest/initest.cpp
  platform/plat_stream.cpp
  ${dos_dir}/dos_start.cpp
  ${dos_dir}/dos_call.cpp
  ${dos_dir}/dos_file.cpp
  ${dos_dir}/dos_console.cpp
  ${dos_dir}/dos_format.cpp)
# Small over fast: the last -O given wins over the build type's. Link-time
# optimisation sees the whole program (10% smaller); main is kept for the
# start-up code, whose call to it the optimiser cannot see.
target_compile_options(initest_com PRIVATE -Os -fno-inline-small-functions
  -flto)
target_include_directories(initest_com PRIVATE
  ${PROJECT_SOURCE_DIR}/ini/include ${PROJECT_SOURCE_DIR}/platform ${dos_dir})
target_link_options(initest_com PRIVATE -Os -flto -Wl,-u,main
  -nostdlib -static -Wl,-T,${dos_dir}/com.ld -Wl,--build-id=none
  -Wl,-Map,${PROJECT_BINARY_DIR}/INITEST.map)
set_target_properties(initest_com PROPERTIES
  OUTPUT_NAME INITEST SUFFIX .COM LINK_DEPENDS ${dos_dir}/com.ld)
add_custom_command(TARGET initest_com POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:initest_com>
          -P ${PROJECT_SOURCE_DIR}/cmake/print-size.cmake)

# The tests run INITEST.COM inside DOSBox on the host.
if(INI_BUILD_TESTS)
  enable_testing()
  add_test(NAME dosbox_fixtures
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/fixtures/run_fixtures.sh dos
            $<TARGET_FILE:initest_com> ${PROJECT_SOURCE_DIR}/tests/fixtures
            ${PROJECT_BINARY_DIR}/dosbox)
  set_tests_properties(dosbox_fixtures PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
