# Install rules: the library, its header, a CMake package, ini.pc for
# pkg-config, the license and the changelog, and the project's
# command-line tool with its manual page; and the Debian package of them.
include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)

install(TARGETS ini EXPORT ini-targets)
install(FILES ini/include/ini/ini.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ini)
install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

ini_install_package()

# ini.pc names its directories relative to its own place, so that the
# prefix given to "cmake --install --prefix" holds for it too.
function(ini_pc_dir var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
file(RELATIVE_PATH pc_up "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
set(PC_PREFIX "\${pcfiledir}/${pc_up}")
ini_pc_dir(PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
ini_pc_dir(PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(cmake/ini.pc.in ${PROJECT_BINARY_DIR}/ini.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ini.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The installed program is the project's command-line tool, the target
# ini_cmd (installed as "ini"), once the build has it; never the test
# driver. The rule is added at the end of the top directory, so that it
# does not matter where ini_cmd is defined.
configure_file(inicmd/ini.1.in ${PROJECT_BINARY_DIR}/ini.1 @ONLY)
function(ini_install_programs)
  if(TARGET ini_cmd)
    install(TARGETS ini_cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/ini.1
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER CALL ini_install_programs)

if(PROJECT_IS_TOP_LEVEL)
  include(${PROJECT_SOURCE_DIR}/cmake/cpack.cmake)
endif()
