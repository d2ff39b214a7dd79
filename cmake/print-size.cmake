# Prints the size of a built .COM, and warns when it passes LIMIT bytes.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message(STATUS "${name}: ${size} bytes")
if(LIMIT AND size GREATER LIMIT)
  message(WARNING "${name} is ${size} bytes, over its ${LIMIT}-byte budget")
endif()
