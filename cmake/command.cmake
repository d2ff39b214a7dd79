# What both builds of the ini command share: its sources, the generated
# header with the project's version, and the verbs over the module's edit
# operations, which are built where ini.h declares those operations.
set(ini_cmd_dir ${PROJECT_SOURCE_DIR}/inicmd)
configure_file(${ini_cmd_dir}/cmd_version.h.in
  ${PROJECT_BINARY_DIR}/inicmd/cmd_version.h @ONLY)

file(READ ${PROJECT_SOURCE_DIR}/ini/include/ini/ini.h ini_header)
set(INI_HAS_EDIT 1)
foreach(call ini_put_value_ex ini_remove_key_ex ini_next_section ini_next_key)
  if(NOT ini_header MATCHES "[^a-z0-9_]${call}[ \t\n]*\\(")
    set(INI_HAS_EDIT 0)
  endif()
endforeach()

# Adds the command's own sources to `target`; the build adds its
# cmd_out_*.cpp.
function(ini_command_sources target)
  target_sources(${target} PRIVATE ${ini_cmd_dir}/inicmd.cpp
    ${ini_cmd_dir}/cmd_msg.cpp ${ini_cmd_dir}/cmd_call.cpp)
  if(INI_HAS_EDIT)
    target_sources(${target} PRIVATE ${ini_cmd_dir}/cmd_edit.cpp)
  endif()
  target_compile_definitions(${target} PRIVATE INI_HAS_EDIT=${INI_HAS_EDIT})
  target_include_directories(${target} PRIVATE ${ini_cmd_dir}
    ${PROJECT_BINARY_DIR}/inicmd)
endfunction()
