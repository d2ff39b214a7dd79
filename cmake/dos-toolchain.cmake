# Cross-compiles for 16-bit real-mode MS-DOS with the host's g++: -m16 makes
# code that runs in real mode on a 386 or later, and the DOS backend
# supplies everything a C library would.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
-fno-tree-loop-distribute-patterns -mpreferred-stack-boundary=2 -mregparm=3")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(INI_DOS ON CACHE BOOL "Build the real-mode MS-DOS INITEST.COM")
