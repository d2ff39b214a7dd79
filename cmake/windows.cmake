# The Windows build: the module with the Windows platform layer as a static
# library (libini.a) and as a DLL (ini.dll, with its import library
# libini.dll.a), initest.exe and ini.exe linked against the static one
# (initest.exe with the console library too), and the CMake package with
# both. The tests run under Wine.
include(GNUInstallDirs)
enable_language(C)
set(win_dir ${PROJECT_SOURCE_DIR}/platform/windows)
# The Windows backend.
set(INI_WINDOWS_SOURCES
  ${win_dir}/win_path.cpp ${win_dir}/win_file.cpp ${win_dir}/win_lock.cpp
  ${win_dir}/win_system.cpp)
# Vista's calls (GetFinalPathNameByHandleW, ReOpenFile, ...) and
# BCryptGenRandom's system generator: Windows 7 or later.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

# Each library from the module's sources and the platform layer, the
# programs' platform calls within reach of the static one only.
function(ini_windows_library target type)
  add_library(${target} ${type} ${INI_MODULE_SOURCES} ${INI_PLATFORM_SOURCES}
    ${INI_WINDOWS_SOURCES})
  target_include_directories(${target}
    PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/ini/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${PROJECT_SOURCE_DIR}/platform ${win_dir})
  target_compile_definitions(${target} PRIVATE PLAT_BUF_SIZE=${INI_BUF_SIZE})
  target_link_libraries(${target} PRIVATE bcrypt advapi32)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ini)
endfunction()

ini_windows_library(ini STATIC)
add_library(ini::ini ALIAS ini)
# The static library's users link what it calls.
target_link_libraries(ini INTERFACE bcrypt advapi32)

# ini.dll exports the functions of ini.h alone; its users import them. Its
# image version is the project's major and minor one (2.0), which changes
# where struct ini_options grows.
ini_windows_library(ini_dll SHARED)
add_library(ini::dll ALIAS ini_dll)
target_compile_definitions(ini_dll PRIVATE INI_BUILDING_DLL INTERFACE INI_DLL)
set_target_properties(ini_dll PROPERTIES PREFIX "" IMPORT_PREFIX lib
  EXPORT_NAME dll VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# The programs: main is called by the entry in win_main.c, with the
# command line in UTF-8.
function(ini_windows_program target name main_args)
  add_executable(${target} ${ARGN} ${win_dir}/win_main.c)
  target_compile_definitions(${target} PRIVATE WIN_MAIN_ARGS=${main_args})
  target_link_options(${target} PRIVATE -municode)
  target_link_libraries(${target} PRIVATE ini)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
endfunction()
# The programs' console (plat_console.h), which the module does not use:
# mingw-w64's printing, the scanning of every build (mingw-w64's saturates
# where the others wrap), the standard handles and the copy of standard
# input, over the static library's calls.
add_library(ini_console STATIC ${PROJECT_SOURCE_DIR}/platform/plat_console.cpp
  ${PROJECT_SOURCE_DIR}/platform/plat_scan.cpp ${win_dir}/win_console.cpp)
target_include_directories(ini_console PUBLIC ${PROJECT_SOURCE_DIR}/platform
  ${win_dir})
target_compile_definitions(ini_console PRIVATE __USE_MINGW_ANSI_STDIO=1)
target_link_libraries(ini_console PUBLIC ini)

# The test driver rewrites .\test.ini wherever it runs: never installed.
ini_windows_program(ini_initest initest 0 initest/initest.cpp)
target_link_libraries(ini_initest PRIVATE ini_console)
include(${PROJECT_SOURCE_DIR}/cmake/command.cmake)
ini_windows_program(ini_cmd ini 1)
ini_command_sources(ini_cmd)
target_link_libraries(ini_cmd PRIVATE ini_console)

if(INI_INSTALL)
  include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
  install(TARGETS ini ini_dll EXPORT ini-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS ini_cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ini/include/ini/ini.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ini)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  ini_install_package(${PROJECT_SOURCE_DIR}/cmake/windows-toolchain.cmake)
endif()

if(INI_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
