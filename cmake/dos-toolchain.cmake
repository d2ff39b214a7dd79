# Cross-compiles for 16-bit real-mode MS-DOS with the host's gcc and g++:
# -m16 makes code that runs in real mode on a 386 or later, and the DOS
# runtime of the ini package supplies everything a C library would. The
# flags are part of the library's ABI (-mregparm=3 above all): a program
# that links ini::ini is compiled with this file as its toolchain.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Small over fast, as everything shares one 64 KB segment: no frame pointer
# (-m16 keeps one otherwise; EBP is then one register more, a seventh of
# the code less) and data aligned no more than its type needs.
set(ini_dos_flags "-m16 -march=i386 -ffreestanding -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector \
-fno-tree-loop-distribute-patterns -mpreferred-stack-boundary=2 -mregparm=3 \
-fomit-frame-pointer -malign-data=abi")
set(CMAKE_C_FLAGS_INIT "${ini_dos_flags}")
set(CMAKE_CXX_FLAGS_INIT
  "${ini_dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
# GCC's smallest code (the build sets -Oz for its own targets too).
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "")
# Programs are named NAME.COM.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/dos-rules.cmake)
set(INI_DOS ON CACHE BOOL "Build the real-mode MS-DOS programs")
