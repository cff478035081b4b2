# The folder zsh's completion goes into under a prefix: Debian's zsh reads vendor-completions,
# which is the distribution's, under /usr alone; under any other prefix (/usr/local, a home
# folder) zsh's own site-functions. Used at configure and at install time.
#   vql_zsh_completion_folder(PREFIX DATADIR OUTPUT_VARIABLE)
function(vql_zsh_completion_folder prefix datadir output)
  cmake_path(ABSOLUTE_PATH datadir BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE data_directory)
  cmake_path(NORMAL_PATH prefix)
  if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/")
    set(${output} "${data_directory}/zsh/vendor-completions" PARENT_SCOPE)
  else()
    set(${output} "${data_directory}/zsh/site-functions" PARENT_SCOPE)
  endif()
endfunction()
