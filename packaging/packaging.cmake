# Installation and packages. Expects the vql target and GNUInstallDirs to be in place.
# On Windows: one folder with vql.exe, its song, README.txt and LICENSE.txt, zipped as
# vql-VERSION-windows-x86_64.zip. Elsewhere: the GNU directories and the Debian package.

set(CPACK_PACKAGE_NAME vql)
# Folders the installation makes get these permissions whatever the builder's umask, so that
# the packages are the same bytes for everyone.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vql RUNTIME DESTINATION .)
  install(FILES assets/Song.mp3 DESTINATION .)
  # Texts with Windows line ends, so that Notepad of any age shows them as written.
  configure_file(packaging/windows_readme.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vql-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
else()
  install(TARGETS vql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES assets/Song.mp3 DESTINATION ${CMAKE_INSTALL_DATADIR}/vql)
  # A README for the users of the installed program (the sources' README.md is for those
  # who build it), and lintian's overrides of its own tags.
  configure_file(packaging/README.in doc/README @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/README DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vql)
  # Where bash-completion looks for a command's completion when it is first completed.
  install(FILES packaging/vql.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vql)

  # The manual page, with this build's version and the song's path: the copy in the build
  # tree names the configured prefix's song, and the installed one is written at install
  # time for the prefix installed into (packaging/install_manual_page.cmake). Then the
  # machine-readable copyright and the changelog, compressed as Debian packages carry it.
  # The manual page's folder is made as the others are; the page is written into it below.
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(VQL_INSTALLED_SONG ${CMAKE_INSTALL_FULL_DATADIR}/vql/Song.mp3)
  set(VQL_INSTALLED_COMPLETION ${CMAKE_INSTALL_FULL_DATADIR}/bash-completion/completions/vql)
  foreach(path VQL_INSTALLED_SONG VQL_INSTALLED_COMPLETION)
    string(REPLACE "-" "\\-" ${path} "${${path}}")
  endforeach()
  configure_file(doc/vql.1.in doc/vql.1 @ONLY)
  install(CODE "
    set(VQL_PAGE_SOURCE [[${CMAKE_CURRENT_SOURCE_DIR}/doc/vql.1.in]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(VQL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
    set(VQL_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    include([[${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_manual_page.cmake]])")
  configure_file(packaging/copyright.in doc/copyright @ONLY)
  configure_file(packaging/changelog.in doc/changelog @ONLY)
  add_custom_command(
    OUTPUT doc/changelog.gz
    COMMAND gzip -9 -n -c doc/changelog > doc/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(vql_docs ALL DEPENDS doc/changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # A stripped installation (CPack's) leaves out the .comment sections too, the compilers'
  # names and versions, as Debian's own strip does.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file [[${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vql>]]
          [[${CMAKE_INSTALL_LIBDIR}/vql/$<TARGET_FILE_NAME:vql-sdl-audio>]])
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --remove-section=.comment
          \"\$ENV{DESTDIR}\${file}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy could not remove .comment from \${file}\")
        endif()
      endforeach()
    endif()")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_CONTACT "VQL developers <${VQL_CONTACT_ADDRESS}>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random choices from a numbered menu, with music")
  set(CPACK_PACKAGE_DESCRIPTION [[
vql makes random choices at the terminal: a table of random numbers, coin
flips, one number between two limits, a direction, an eight-ball answer, one
word of a list or one of the fifty US states, in colour, while a song plays.]])
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  include(CPack)
endif()
