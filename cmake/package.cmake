# The CMake package of the build, shared by the Linux and the DOS install:
# the exported targets, ini-config.cmake and its version file, and the
# files given, all into lib/cmake/ini.
include(CMakePackageConfigHelpers)

function(ini_install_package)
  install(EXPORT ini-targets NAMESPACE ini::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ini)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ini-config.cmake.in
    ${PROJECT_BINARY_DIR}/ini-config.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ini)
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/ini-config-version.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ini-config.cmake
    ${PROJECT_BINARY_DIR}/ini-config-version.cmake ${ARGN}
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ini)
endfunction()
