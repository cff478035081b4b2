# Run at install time (packaging.cmake includes it in an install(CODE)): writes the manual
# page, gzipped, with the song's absolute path in the prefix being installed into, which may
# differ from the configured one (cmake --install --prefix, or CPack installing for /usr).
# Expects VQL_PAGE_SOURCE, PROJECT_VERSION, VQL_DATADIR and VQL_MANDIR (as GNUInstallDirs
# gives them, relative to the prefix or absolute) and VQL_PAGE_WORK, a folder of the build
# tree to write the page in.

cmake_path(ABSOLUTE_PATH VQL_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
  OUTPUT_VARIABLE data_directory)
cmake_path(ABSOLUTE_PATH VQL_MANDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
  OUTPUT_VARIABLE manual_directory)
set(VQL_INSTALLED_SONG "${data_directory}/vql/Song.mp3")
# In the page, a backslash and a minus sign are written as troff escapes.
string(REPLACE "\\" "\\e" VQL_INSTALLED_SONG "${VQL_INSTALLED_SONG}")
string(REPLACE "-" "\\-" VQL_INSTALLED_SONG "${VQL_INSTALLED_SONG}")

# Written in the build tree, then installed as any other file, so that the folders made for
# it get the installation's permissions rather than the builder's umask.
set(page "${VQL_PAGE_WORK}/vql.1")
configure_file("${VQL_PAGE_SOURCE}" "${page}" @ONLY)
# -n: neither the name nor the time goes into the file, so it is the same at every install.
execute_process(COMMAND gzip -9 -n -f "${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${page}")
endif()
file(INSTALL "${page}.gz" DESTINATION "${manual_directory}/man1"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
