# The real-mode MS-DOS build: the module with the DOS platform layer as a
# static library for the -m16 toolchain, INITEST.COM and INI.COM linked
# against it, and the library installed as a CMake package with which DOS
# programs of other projects get a .COM of their own.
include(GNUInstallDirs)
set(dos_dir ${PROJECT_SOURCE_DIR}/platform/dos)
set(dos_ld_dir ${CMAKE_INSTALL_LIBDIR}/ini) # the installed linker script

add_library(ini_dos STATIC
  ${INI_MODULE_SOURCES}
  platform/plat_stream.cpp
  platform/plat_pass.cpp
  ${dos_dir}/dos_start.cpp
  ${dos_dir}/dos_call.cpp
  ${dos_dir}/dos_file.cpp
  ${dos_dir}/dos_console.cpp
  ${dos_dir}/dos_print.cpp
  ${dos_dir}/dos_format.cpp
  ${dos_dir}/dos_scan.cpp)
add_library(ini::ini ALIAS ini_dos)
set_target_properties(ini_dos PROPERTIES OUTPUT_NAME ini EXPORT_NAME ini)
# Small over fast: the last -O given wins over the build type's. Objects
# for link-time optimisation, with ordinary code beside it (fat), so that
# programs linked without it work too.
target_compile_options(ini_dos PRIVATE -Os -fno-inline-small-functions
  -flto -ffat-lto-objects)
# The start-up code is assembly that calls into C and is called by the C
# code's memory routines: an ordinary object, so that the optimiser keeps
# what it alone refers to.
set_source_files_properties(${dos_dir}/dos_start.cpp PROPERTIES
  COMPILE_OPTIONS -fno-lto)
target_include_directories(ini_dos
  PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/ini/include>
    $<BUILD_INTERFACE:${dos_dir}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${PROJECT_SOURCE_DIR}/platform ${dos_dir})
# What makes a program that links the library a .COM: no C library and the
# linker script, which pulls the start-up code out of the library. (The
# linker drops no unused sections from a binary output: a program takes in
# the library's objects it uses, so each holds few functions.)
target_link_options(ini_dos INTERFACE
  -nostdlib -static -Wl,--build-id=none
  $<BUILD_INTERFACE:-Wl,-T,${dos_dir}/com.ld>
  $<INSTALL_INTERFACE:-Wl,-T,$<INSTALL_PREFIX>/${dos_ld_dir}/com.ld>)

# A .COM of this project: `name`.COM from the sources that follow, its size
# printed against the budget of 10 KB.
# Linked with link-time optimisation, which sees the whole program (10%
# smaller); main is kept for the start-up code, whose call to it the
# optimiser cannot see.
function(ini_add_com target name)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ini::ini)
  target_compile_options(${target} PRIVATE -Os -fno-inline-small-functions
    -flto)
  target_link_options(${target} PRIVATE -Os -flto -Wl,-u,main
    -Wl,-Map,${PROJECT_BINARY_DIR}/${name}.map)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .COM LINK_DEPENDS ${dos_dir}/com.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DLIMIT=10240
            -P ${PROJECT_SOURCE_DIR}/cmake/print-size.cmake)
endfunction()

ini_add_com(initest_com INITEST initest/initest.cpp)
target_include_directories(initest_com PRIVATE
  ${PROJECT_SOURCE_DIR}/platform ${dos_dir})
ini_add_com(ini_cmd INI inicmd/inicmd.cpp inicmd/cmd_out_dos.cpp)

# The package: library, public headers, start-up (inside the library),
# linker script and toolchain file.
include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
install(TARGETS ini_dos EXPORT ini-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ini/include/ini/ini.h ${dos_dir}/include/ini/dosrt.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ini)
install(FILES ${dos_dir}/com.ld DESTINATION ${dos_ld_dir})
ini_install_package(${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake
  ${PROJECT_SOURCE_DIR}/cmake/dos-rules.cmake)

if(INI_BUILD_TESTS)
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/tests/dos/dos_tests.cmake)
endif()
