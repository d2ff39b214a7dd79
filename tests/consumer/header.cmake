# Compiles a use of ini.h (in INCLUDE) as every standard of C and C++ from
# C89 and C++98 on, with -pedantic and warnings as errors, by CC and CXX.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${WORK}")
set(use "#include <ini/ini.h>\nint main(void)\n{\n    char value[INI_LINE_SIZE];\n    return ini_get_value(\"a.ini\", \"s\", \"k\", value) == INI_FOUND &&\n           ini_set_value(\"a.ini\", \"s\", \"k\", value) == INI_UPDATED &&\n           ini_line_kind(value) == LINE_KEY;\n}\n")
file(WRITE "${WORK}/use.c" "${use}")
file(WRITE "${WORK}/use.cpp" "${use}")
set(flags -pedantic -Werror -Wall -Wextra -fsyntax-only "-I${INCLUDE}")
foreach(std c89 c99 c11 c17)
  run("${CC} -std=${std}" ${CC} -std=${std} ${flags} "${WORK}/use.c")
endforeach()
foreach(std c++98 c++11 c++14 c++17 c++20)
  run("${CXX} -std=${std}" ${CXX} -std=${std} ${flags} "${WORK}/use.cpp")
endforeach()
