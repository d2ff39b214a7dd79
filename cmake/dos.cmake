# The real-mode MS-DOS build: the module with the DOS platform layer as a
# static library for the -m16 toolchain, INITEST.COM and INI.COM linked
# against it (INITEST.COM with the console library too), and the library
# installed as a CMake package with which DOS programs of other projects
# get a .COM of their own.
include(GNUInstallDirs)
set(dos_dir ${PROJECT_SOURCE_DIR}/platform/dos)
set(dos_ld_dir ${CMAKE_INSTALL_LIBDIR}/ini) # the installed linker script

add_library(ini_dos STATIC
  ${INI_MODULE_SOURCES}
  ${INI_PLATFORM_SOURCES}
  ${dos_dir}/dos_start.cpp
  ${dos_dir}/dos_mem.cpp
  ${dos_dir}/dos_call.cpp
  ${dos_dir}/dos_file.cpp
  ${dos_dir}/dos_console.cpp
  ${dos_dir}/dos_input.cpp
  ${dos_dir}/dos_tail.cpp
  ${dos_dir}/dos_print.cpp
  ${dos_dir}/dos_format.cpp)
add_library(ini::ini ALIAS ini_dos)
set_target_properties(ini_dos PROPERTIES OUTPUT_NAME ini EXPORT_NAME ini)
# Small over fast, GCC's smallest (-Oz): the last -O given wins over the
# build type's. Five of -Oz's passes make this code longer, where every
# 32-bit instruction takes a prefix: moving invariants out of loops (two
# passes), copying a loop's test before it, the dominator optimisations
# (jump threading) and merging the tails of blocks; without them the
# programs are 72 and 94 bytes smaller, packed. Five more do too: turning
# branches into flag arithmetic (if-conversion, and the patterns of a
# value chosen by a branch: phiopt), saving registers only on the paths
# that need them (shrink-wrapping), saving them around calls in place of
# keeping values in those a call keeps (caller-saves), and the analysis
# of what a call changes in memory (modref): without the other four
# INITEST.COM was 100 bytes and INI.COM 135 smaller, packed, and without
# phiopt 6 and 52 more. Given to compiler and linker alike, since
# link-time optimisation makes the code. Objects for link-time
# optimisation, with ordinary code beside it (fat), so that programs
# linked without it work too.
set(ini_dos_size_flags -Oz -fno-tree-loop-im -fno-move-loop-invariants
  -fno-tree-ch -fno-tree-dominator-opts -fno-tree-tail-merge
  -fno-if-conversion -fno-ssa-phiopt -fno-shrink-wrap -fno-caller-saves
  -fno-ipa-modref)
target_compile_options(ini_dos PRIVATE ${ini_dos_size_flags}
  -flto -ffat-lto-objects)
# The common rules look at a line in one loop over its bytes, with a
# switch on where the look stands, and the puts' plan at a text in one loop
# over its lines: jump threading would copy the first loop once for each
# place it can stand in (2 KB more) and parts of the second for the paths
# through it, so it is off for those files.
set_source_files_properties(${PROJECT_SOURCE_DIR}/ini/ini_common.cpp
  ${PROJECT_SOURCE_DIR}/ini/ini_apply.cpp
  PROPERTIES COMPILE_OPTIONS -fno-thread-jumps)
# The start-up code, the memory routines and the DOS call are assembly
# that calls into C and is called by the compiled code: ordinary objects,
# so that the optimiser keeps what it alone refers to.
set_source_files_properties(${dos_dir}/dos_start.cpp ${dos_dir}/dos_mem.cpp
  ${dos_dir}/dos_call.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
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

# Each .COM of this project is packed: the program as linked (`name`.IMG,
# described by `name`.MAP) goes into the .COM behind a small unpacker,
# which unpacks it to 0x100 and starts it there (platform/dos/pack). The
# packer is a host program, built with the same compiler without the DOS
# flags.
set(dos_pack_dir ${dos_dir}/pack)
set(dos_compack ${PROJECT_BINARY_DIR}/compack)
set(dos_unpack ${PROJECT_BINARY_DIR}/unpack.bin)
add_custom_command(OUTPUT ${dos_compack}
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -O2 -Wall -Wextra
          -o ${dos_compack} ${dos_pack_dir}/compack.cpp
  DEPENDS ${dos_pack_dir}/compack.cpp
  COMMENT "The packer of the .COM programs")
include(${PROJECT_SOURCE_DIR}/cmake/dos-unpacker.cmake)
ini_dos_unpacker(${dos_unpack})
add_custom_target(dos_pack DEPENDS ${dos_compack} ${dos_unpack})

# A .COM of this project: `name`.COM from the sources that follow, its size
# printed against its budget of `limit` bytes.
# Linked with link-time optimisation, which sees the whole program (10%
# smaller); main is kept for the start-up code, whose call to it the
# optimiser cannot see.
function(ini_add_com target name limit)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE ini::ini)
  add_dependencies(${target} dos_pack)
  target_compile_options(${target} PRIVATE ${ini_dos_size_flags} -flto)
  target_link_options(${target} PRIVATE ${ini_dos_size_flags} -flto -Wl,-u,main
    -Wl,-Map,${PROJECT_BINARY_DIR}/${name}.map)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .COM
    LINK_DEPENDS "${dos_dir}/com.ld;${dos_compack};${dos_unpack}")
  set(image ${PROJECT_BINARY_DIR}/${name}.IMG)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}> ${image}
    COMMAND ${dos_compack} ${dos_unpack} ${image} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DLIMIT=${limit}
            -DIMAGE=${image} -P ${PROJECT_SOURCE_DIR}/cmake/print-size.cmake)
endfunction()

# The programs' console (plat_console.h) over the runtime's handles and
# printing, and the scanning of every build, which the module does not use.
add_library(ini_console STATIC ${dos_dir}/dos_plat_console.cpp
  ${PROJECT_SOURCE_DIR}/platform/plat_scan.cpp)
target_compile_options(ini_console PRIVATE ${ini_dos_size_flags}
  -flto -ffat-lto-objects)
target_include_directories(ini_console PUBLIC ${PROJECT_SOURCE_DIR}/platform
  ${dos_dir})
target_link_libraries(ini_console PUBLIC ini::ini)

ini_add_com(initest_com INITEST 10240 initest/initest.cpp)
target_link_libraries(initest_com PRIVATE ini_console)
include(${PROJECT_SOURCE_DIR}/cmake/command.cmake)
ini_add_com(ini_cmd INI 16384)
ini_command_sources(ini_cmd)
target_link_libraries(ini_cmd PRIVATE ini_console)

# The FreeDOS package, INI.ZIP: APPINFO/INI.LSM (its version the
# project's), BIN/INI.COM and DOC/INI/ with the documents, text in CR LF.
string(TIMESTAMP ini_lsm_date "%Y-%m-%d" UTC)
set(ini_pkg ${PROJECT_BINARY_DIR}/freedos-package)
set(ini_zip ${PROJECT_BINARY_DIR}/INI.ZIP)
foreach(file "cmake/ini.lsm.in|APPINFO/INI.LSM" "inicmd/INI.TXT.in|DOC/INI/INI.TXT"
    "LICENSE|DOC/INI/LICENSE.TXT" "CHANGELOG.md|DOC/INI/CHANGES.TXT")
  string(REPLACE "|" ";" file "${file}")
  list(GET file 0 from)
  list(GET file 1 to)
  configure_file(${from} ${ini_pkg}/${to} @ONLY NEWLINE_STYLE DOS)
  list(APPEND ini_pkg_files ${ini_pkg}/${to})
endforeach()
add_custom_command(OUTPUT ${ini_zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ini_cmd> ${ini_pkg}/BIN/INI.COM
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ini_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${ini_pkg}
          ${CMAKE_COMMAND} -E tar cf ${ini_zip} --format=zip APPINFO BIN DOC
  DEPENDS ini_cmd ${ini_pkg_files}
  COMMENT "The FreeDOS package INI.ZIP")
add_custom_target(ini_freedos_package ALL DEPENDS ${ini_zip})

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
