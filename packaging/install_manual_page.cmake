# Run at install time (packaging.cmake includes it in an install(CODE)): writes the manual
# page, gzipped, with the song's absolute path in the prefix being installed into, which may
# differ from the configured one (cmake --install --prefix, or CPack installing for /usr).
# Expects VQL_PAGE_SOURCE, PROJECT_VERSION, VQL_CONTACT_ADDRESS, VQL_HOME_PAGE, VQL_DATADIR
# and VQL_MANDIR (as GNUInstallDirs gives them, relative to the prefix or absolute), and
# vql_zsh_completion_folder.

cmake_path(ABSOLUTE_PATH VQL_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
  OUTPUT_VARIABLE data_directory)
cmake_path(ABSOLUTE_PATH VQL_MANDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
  OUTPUT_VARIABLE manual_directory)
set(VQL_INSTALLED_SONG "${data_directory}/vql/Song.mp3")
set(VQL_INSTALLED_COMPLETION "${data_directory}/bash-completion/completions/vql")
vql_zsh_completion_folder("${CMAKE_INSTALL_PREFIX}" "${VQL_DATADIR}" zsh_folder)
set(VQL_INSTALLED_ZSH_COMPLETION "${zsh_folder}/_vql")
set(VQL_INSTALLED_FISH_COMPLETION "${data_directory}/fish/vendor_completions.d/vql.fish")
# In the page, a backslash and a minus sign are written as troff escapes.
foreach(path VQL_INSTALLED_SONG VQL_INSTALLED_COMPLETION VQL_INSTALLED_ZSH_COMPLETION
    VQL_INSTALLED_FISH_COMPLETION)
  string(REPLACE "\\" "\\e" ${path} "${${path}}")
  string(REPLACE "-" "\\-" ${path} "${${path}}")
endforeach()

# Written straight into its folder (made by packaging.cmake with the installation's
# permissions), not into the build tree: installs into other prefixes from the same build
# tree, such as a package's and a test's, may run at the same time.
set(page "$ENV{DESTDIR}${manual_directory}/man1/vql.1")
message(STATUS "Installing: ${page}.gz")
configure_file("${VQL_PAGE_SOURCE}" "${page}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# -n: neither the name nor the time goes into the file, so it is the same at every install.
execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page}")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manual_directory}/man1/vql.1.gz")
