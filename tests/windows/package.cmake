# Installs the Windows build (BUILD) into WORK/prefix, builds consumer/
# against it with the installed toolchain file, and runs both programs
# under Wine (WINE_RUN, PREFIX_WINE): each must find and update app.ini, and
# the DLL's program must import from ini.dll.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}/prefix")
set(prefix "${WORK}/prefix")
run(${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}/consumer" -B "${WORK}/b"
  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/ini/windows-toolchain.cmake")
run(${CMAKE_COMMAND} --build "${WORK}/b")
file(COPY "${prefix}/bin/ini.dll" DESTINATION "${WORK}/b")
run(${OBJDUMP} -p "${WORK}/b/app_dll.exe")
if(NOT out MATCHES "DLL Name: ini.dll")
  message(FATAL_ERROR "app_dll.exe does not import from ini.dll:\n${out}")
endif()
foreach(program app_static app_dll)
  file(WRITE "${WORK}/b/app.ini" "[s]\r\nk=1\r\n")
  execute_process(COMMAND sh "${WINE_RUN}" "${PREFIX_WINE}"
    "${WORK}/b/${program}.exe" WORKING_DIRECTORY "${WORK}/b"
    RESULT_VARIABLE status OUTPUT_VARIABLE out)
  file(READ "${WORK}/b/app.ini" after HEX) # a text read drops CRs
  string(STRIP "${out}" out) # CMake reads a CR LF as two line ends
  if(NOT status EQUAL 0 OR NOT out STREQUAL "1" OR
     NOT after STREQUAL "5b735d0d0a6b3d320d0a") # [s] CR LF k=2 CR LF
    message(FATAL_ERROR "${program}: status ${status}, output [${out}], "
      "app.ini [${after}]")
  endif()
  message(STATUS "${program}: found 1, set 2")
endforeach()
