# Installation and packages. Expects the vql target and GNUInstallDirs to be in place.
# On Windows: one folder with vql.exe, its song, README.txt and LICENSE.txt, zipped as
# vql-VERSION-windows-x86_64.zip. Elsewhere: the GNU directories and two Debian packages, vql
# (the install component vql: the program, its manual, completions and documents) and
# vql-music (the component music: the song and the audio module that plays it), so that vql
# alone needs the C library only.

set(CPACK_PACKAGE_NAME vql)
# Folders the installation makes get these permissions whatever the builder's umask, so that
# the packages are the same bytes for everyone.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)

# The Windows README.txt, with the lists of commands and options that --help prints. A
# Windows build runs vql.exe for them where it can (under wine, in a build with tests), or
# else the native vql that VQL_HOST_VQL names (./dev package gives the one it built); the
# native build writes one too, for its tests.
if(WIN32)
  set(VQL_HOST_VQL "" CACHE FILEPATH "A native vql, to print the lists of the Windows README.txt")
  if(VQL_HOST_VQL)
    set(VQL_README_HELP ${VQL_HOST_VQL})
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    set(VQL_README_HELP ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vql>)
  endif()
else()
  set(VQL_README_HELP $<TARGET_FILE:vql>)
endif()
if(DEFINED VQL_README_HELP)
  add_custom_command(
    OUTPUT README.txt
    COMMAND ${CMAKE_COMMAND} "-DHELP_PROGRAM=${VQL_README_HELP};--help"
      -DPROJECT_VERSION=${PROJECT_VERSION}
      -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_readme.txt.in
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/README.txt
      -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_readme.cmake
    DEPENDS vql ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_readme.txt.in
      ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_readme.cmake
    VERBATIM)
  add_custom_target(vql_readme ALL DEPENDS README.txt)
  if(TARGET vql_wine_prefix)
    add_dependencies(vql_readme vql_wine_prefix)
  endif()
endif()

if(WIN32)
  install(TARGETS vql RUNTIME DESTINATION .)
  install(FILES assets/Song.mp3 DESTINATION .)
  # Texts with Windows line ends, so that Notepad of any age shows them as written.
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vql-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
else()
  install(TARGETS vql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT vql)
  install(FILES assets/Song.mp3 DESTINATION ${CMAKE_INSTALL_DATADIR}/vql COMPONENT music)
  # A README for the users of the installed program (the sources' README.md is for those
  # who build it), and lintian's overrides of its own tags.
  configure_file(packaging/README.in doc/README @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/README DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT vql)
  install(FILES packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vql COMPONENT vql)
  # The completions, which vql itself makes from its table of commands and options, installed
  # where each shell looks for a command's completion when it is first completed.
  # zsh's folder depends on the prefix installed into, so it is chosen at install time.
  set(VQL_COMPLETIONS
    bash completions/vql.bash ${CMAKE_INSTALL_DATADIR}/bash-completion/completions vql
    zsh completions/_vql "" _vql
    fish completions/vql.fish ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d vql.fish)
  set(VQL_COMPLETION_FILES)
  while(VQL_COMPLETIONS)
    list(POP_FRONT VQL_COMPLETIONS shell file destination name)
    add_custom_command(
      OUTPUT ${file}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:vql> -DSHELL=${shell}
        -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${file}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/write_completion.cmake
      DEPENDS vql ${CMAKE_CURRENT_SOURCE_DIR}/packaging/write_completion.cmake
      VERBATIM)
    list(APPEND VQL_COMPLETION_FILES ${file})
    if(destination)
      install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file} DESTINATION ${destination} RENAME ${name}
        COMPONENT vql)
    endif()
  endwhile()
  include(packaging/zsh_completion_folder.cmake)
  install(CODE "
    include([[${CMAKE_CURRENT_SOURCE_DIR}/packaging/zsh_completion_folder.cmake]])
    vql_zsh_completion_folder(\"\${CMAKE_INSTALL_PREFIX}\" [[${CMAKE_INSTALL_DATADIR}]] folder)
    file(INSTALL DESTINATION \"\${folder}\" TYPE FILE RENAME _vql
      FILES [[${CMAKE_CURRENT_BINARY_DIR}/completions/_vql]])"
    COMPONENT vql)
  add_custom_target(vql_completions ALL DEPENDS ${VQL_COMPLETION_FILES})
  set(VQL_COMPLETIONS_TARGET vql_completions)

  # The manual page, with this build's version and the song's path: the copy in the build
  # tree names the configured prefix's song, and the installed one is written at install
  # time for the prefix installed into (packaging/install_manual_page.cmake). Then the
  # machine-readable copyright and the changelog, compressed as Debian packages carry it.
  # The manual page's folder is made as the others are; the page is written into it below.
  install(DIRECTORY DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT vql)
  set(VQL_INSTALLED_SONG ${CMAKE_INSTALL_FULL_DATADIR}/vql/Song.mp3)
  set(VQL_INSTALLED_COMPLETION ${CMAKE_INSTALL_FULL_DATADIR}/bash-completion/completions/vql)
  vql_zsh_completion_folder("${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_DATADIR}" folder)
  set(VQL_INSTALLED_ZSH_COMPLETION ${folder}/_vql)
  set(VQL_INSTALLED_FISH_COMPLETION
    ${CMAKE_INSTALL_FULL_DATADIR}/fish/vendor_completions.d/vql.fish)
  foreach(path VQL_INSTALLED_SONG VQL_INSTALLED_COMPLETION VQL_INSTALLED_ZSH_COMPLETION
      VQL_INSTALLED_FISH_COMPLETION)
    string(REPLACE "-" "\\-" ${path} "${${path}}")
  endforeach()
  configure_file(doc/vql.1.in doc/vql.1 @ONLY)
  install(CODE "
    set(VQL_PAGE_SOURCE [[${CMAKE_CURRENT_SOURCE_DIR}/doc/vql.1.in]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(VQL_CONTACT_ADDRESS [[${VQL_CONTACT_ADDRESS}]])
    set(VQL_HOME_PAGE [[${VQL_HOME_PAGE}]])
    set(VQL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
    set(VQL_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    include([[${CMAKE_CURRENT_SOURCE_DIR}/packaging/zsh_completion_folder.cmake]])
    include([[${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_manual_page.cmake]])"
    COMPONENT vql)
  configure_file(packaging/copyright.in doc/copyright @ONLY)
  configure_file(packaging/changelog.in doc/changelog @ONLY)
  add_custom_command(
    OUTPUT doc/changelog.gz
    COMMAND gzip -9 -n -c doc/changelog > doc/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
  add_custom_target(vql_docs ALL DEPENDS doc/changelog.gz)
  # Each package carries them in its own folder, as Debian policy asks.
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT vql)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vql-music COMPONENT music)

  # A stripped installation (CPack's) leaves out the .comment sections too, the compilers'
  # names and versions, as Debian's own strip does: the program's with its component, the
  # module's with the music.
  foreach(component_file IN ITEMS
      "vql;${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vql>"
      "music;${CMAKE_INSTALL_LIBDIR}/vql/$<TARGET_FILE_NAME:vql-sdl-audio>")
    list(GET component_file 0 component)
    list(GET component_file 1 file)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        set(file [[${file}]])
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --remove-section=.comment
          \"\$ENV{DESTDIR}\${file}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy could not remove .comment from \${file}\")
        endif()
      endif()"
      COMPONENT ${component})
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL vql music)
  set(CPACK_PACKAGE_CONTACT "VQL developers <${VQL_CONTACT_ADDRESS}>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VQL_HOME_PAGE}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Each package depends on the libraries its own files link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Descriptions for those who search for what vql does (apt search dice, shuffle, teams),
  # each with its summary on the first line.
  set(CPACK_DEBIAN_VQL_PACKAGE_NAME vql)
  set(CPACK_DEBIAN_VQL_DESCRIPTION [[
roll dice, pick or shuffle lines, make teams and other random choices
vql makes random choices at the terminal and for shell scripts; each
command prints just its result:
  - roll: dice in the usual notation, such as 3d6+2, 4d6kh3 (keep the
    best three), d6! (exploding), 2d6r1 (rerolls) or 10d10>=8
    (successes), with each die shown, or the exact odds of every total;
  - pick: one line, or N different ones in random order, of files or
    standard input, as shuf shuffles them; whole numbers of a range, as
    a lottery draws them; or entries by their weights;
  - teams: a list split at random into N teams, or into teams of at most
    S entries;
  - coin, number, table, direction, 8ball and state: coin flips with a
    tally, numbers, a direction, an eight-ball answer, a US state.
A seed makes every draw repeatable. Without a command, vql is a numbered
menu of the same tools, in colour.
.
vql itself needs the C library alone. The song its menu plays comes in the
package vql-music.]])
  # The music is worth having, so apt installs it unless told not to; it is of no use
  # without the vql of the same version, whose module it must fit.
  set(CPACK_DEBIAN_VQL_PACKAGE_RECOMMENDS vql-music)
  set(CPACK_DEBIAN_MUSIC_PACKAGE_NAME vql-music)
  set(CPACK_DEBIAN_MUSIC_PACKAGE_DEPENDS "vql (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_MUSIC_DESCRIPTION [[
song and sound module for the menu of vql, the random chooser
vql makes random choices at the terminal: it rolls dice, picks and
shuffles lines, makes teams and more. This package adds the song its
numbered menu plays in the background, a 20-second plucked melody, and
the module that plays it, or any Song.mp3 in the directory vql starts in,
through SDL2_mixer.
.
Without this package vql is the same, silently; --no-music or the
variable VQL_NO_MUSIC turns the song off when it is installed.]])
  include(CPack)
endif()
