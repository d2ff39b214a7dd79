# The unpacker at the head of each packed .COM (platform/dos/pack/unpack.S)
# assembled into `output`: flat 8086 code linked at 0x100. The DOS build
# puts it in front of its programs; the host tests run it.
function(ini_dos_unpacker output)
  set(source ${PROJECT_SOURCE_DIR}/platform/dos/pack/unpack.S)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -nostdlib -static -Wl,--build-id=none
            -Wl,-Ttext=0x100 -Wl,--oformat=binary -o ${output} ${source}
    DEPENDS ${source}
    COMMENT "The unpacker at the head of each .COM")
endfunction()
