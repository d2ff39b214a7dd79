# Runs LINTIAN on the Debian package that the test package_deb built in
# DEB_DIR. It fails on an error, on a warning that the package's overrides
# (cmake/debian/lintian-overrides) do not name, on an override without a
# comment that says why (lintian shows it as "N:" lines right above the
# "O:" line) and on an override that lintian no longer needs.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed (apt-get install lintian)")
  return()
endif()
file(GLOB deb "${DEB_DIR}/ini_*.deb")
list(LENGTH deb debs)
if(NOT debs EQUAL 1)
  message(FATAL_ERROR "not one ini_*.deb in ${DEB_DIR}: ${deb}")
endif()
# Overrides shown, lintian fails on an overridden warning too with
# "--fail-on warning": the warnings are told from its output instead.
execute_process(COMMAND ${LINTIAN} --display-info --show-overrides "${deb}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("lintian ${deb}:\n${out}${err}")
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian found errors or warnings (${rc})")
endif()
if(out MATCHES "(unused|mismatched)-override[^\n]*")
  message(FATAL_ERROR "an override is not needed: ${CMAKE_MATCH_0}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(previous "")
foreach(line IN LISTS lines)
  if(line MATCHES "^O: " AND NOT previous MATCHES "^N: ")
    message(FATAL_ERROR "the override ${line} has no comment that says why")
  endif()
  set(previous "${line}")
endforeach()
