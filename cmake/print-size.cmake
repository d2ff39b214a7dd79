# Prints the size of a built .COM (and of the IMAGE it unpacks, if given),
# and warns when it passes LIMIT bytes.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
if(IMAGE)
  file(SIZE "${IMAGE}" image_size)
  message(STATUS "${name}: ${size} bytes (${image_size} unpacked)")
else()
  message(STATUS "${name}: ${size} bytes")
endif()
if(LIMIT AND size GREATER LIMIT)
  message(WARNING "${name} is ${size} bytes, over its ${LIMIT}-byte budget")
endif()
