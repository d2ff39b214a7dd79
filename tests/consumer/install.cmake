# Installs the build tree BUILD into the scratch prefix PREFIX, which the
# package's other tests then use.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(REMOVE_RECURSE "${PREFIX}")
run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}")
