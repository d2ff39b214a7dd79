# Read after CMake's own platform settings (see dos-toolchain.cmake).
set(CMAKE_EXECUTABLE_SUFFIX .COM)
