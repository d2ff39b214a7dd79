# What every build of the ini command shares: its sources and the
# generated header with the project's version.
set(ini_cmd_dir ${PROJECT_SOURCE_DIR}/inicmd)
configure_file(${ini_cmd_dir}/cmd_version.h.in
  ${PROJECT_BINARY_DIR}/inicmd/cmd_version.h @ONLY)

# Adds the command's sources to `target`, which links the module and the
# programs' console.
function(ini_command_sources target)
  target_sources(${target} PRIVATE ${ini_cmd_dir}/inicmd.cpp
    ${ini_cmd_dir}/cmd_msg.cpp ${ini_cmd_dir}/cmd_call.cpp
    ${ini_cmd_dir}/cmd_edit.cpp)
  target_include_directories(${target} PRIVATE ${ini_cmd_dir}
    ${PROJECT_BINARY_DIR}/inicmd)
endfunction()
