# Writes the completion script vql makes for a shell into a file:
#   cmake -DPROGRAM=vql -DSHELL=bash -DOUTPUT=completions/vql -P write_completion.cmake
execute_process(COMMAND ${PROGRAM} --print-completion=${SHELL}
  OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "${PROGRAM} --print-completion=${SHELL} ended with ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
