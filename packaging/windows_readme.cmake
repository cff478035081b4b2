# Writes the Windows README.txt from its template, with the lists of commands and options
# that vql's --help prints, so that both come from the table of tools:
#   cmake "-DHELP_PROGRAM=vql;--help" -DTEMPLATE=windows_readme.txt.in -DOUTPUT=README.txt
#     -P windows_readme.cmake
# HELP_PROGRAM is a list: a native vql, or wine and vql.exe; only the lists are taken from
# what it prints, which are the same on every platform.
execute_process(COMMAND ${HELP_PROGRAM} OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HELP_PROGRAM} ended with ${status}")
endif()
string(REPLACE "\r" "" help "${help}")
# The lines under a heading ("Commands:"), up to the empty line that ends them.
function(section heading variable)
  string(FIND "${help}" "\n${heading}:\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${HELP_PROGRAM} printed no ${heading}")
  endif()
  string(LENGTH "\n${heading}:\n" skip)
  math(EXPR start "${start} + ${skip}")
  string(SUBSTRING "${help}" ${start} -1 rest)
  string(FIND "${rest}" "\n\n" end)
  string(SUBSTRING "${rest}" 0 ${end} lines)
  set(${variable} "${lines}" PARENT_SCOPE)
endfunction()
section(Commands VQL_COMMAND_LIST)
section(Options VQL_OPTION_LIST)
# With Windows line ends throughout, so that Notepad of any age shows it as written.
file(READ ${TEMPLATE} template)
string(CONFIGURE "${template}" readme @ONLY)
string(REPLACE "\r" "" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${OUTPUT}.new "${readme}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
