# Builds one layering probe and checks that it compiles (EXPECT allowed) or
# fails because HEADER is not to be found (EXPECT refused).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "allowed")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile for ${TARGET}:\n${output}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${HEADER} compiled for ${TARGET}, across the layering")
endif()
string(FIND "${output}" "${HEADER}: No such file" gccSays)
string(FIND "${output}" "'${HEADER}' file not found" clangSays)
if(gccSays EQUAL -1 AND clangSays EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed, but not for want of ${HEADER}:\n${output}")
endif()
