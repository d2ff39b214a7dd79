# Install rules: the library, its header, a CMake package, ini.pc for
# pkg-config, the license and the changelog, and the project's
# command-line tool with its manual page; and the Debian package of them
# (cpack.cmake), which adds Debian's own files.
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

# Adds the target `target`, which compresses `file` of the build tree into
# FILE.gz as Debian wants manual pages and changelogs (gzip -9n), and sets
# `var` to the FILE.gz; where the system has no gzip, to `file` itself.
find_program(INI_GZIP gzip)
function(ini_gzip target file var)
  if(NOT INI_GZIP)
    set(${var} ${file} PARENT_SCOPE)
    return()
  endif()
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${INI_GZIP} -DIN=${file} -DOUT=${file}.gz
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
  set(${var} ${file}.gz PARENT_SCOPE)
endfunction()

# The installed program is the project's command-line tool, the target
# ini_cmd (installed as "ini"), once the build has it, with its manual
# page (ini.1, compressed); never the test driver. The rule is added at
# the end of the top directory, so that it does not matter where ini_cmd
# is defined.
configure_file(inicmd/ini.1.in ${PROJECT_BINARY_DIR}/ini.1 @ONLY)
function(ini_install_programs)
  if(TARGET ini_cmd)
    install(TARGETS ini_cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    ini_gzip(ini_man ${PROJECT_BINARY_DIR}/ini.1 man)
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER CALL ini_install_programs)

if(PROJECT_IS_TOP_LEVEL)
  include(${PROJECT_SOURCE_DIR}/cmake/cpack.cmake)
endif()
