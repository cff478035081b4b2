# Writes the completion script vql makes for a shell into a file, making its folder first:
#   cmake -DPROGRAM=vql -DSHELL=bash -DOUTPUT=completions/vql -P write_completion.cmake
# A failure says what failed: vql that could not run or ended badly, or the file.
execute_process(COMMAND ${PROGRAM} --print-completion=${SHELL}
  OUTPUT_VARIABLE script RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  if(status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${PROGRAM} --print-completion=${SHELL} ended with status ${status}")
  endif()
  message(FATAL_ERROR "${PROGRAM} --print-completion=${SHELL} could not be run: ${status}")
endif()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${OUTPUT}.new "${script}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
