# Tests of the Windows build: GoogleTest built from Debian's sources with the cross compiler,
# and every test program run under wine, in a wine prefix of its own inside the build tree.

if(NOT TARGET GTest::gtest)
  set(VQL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VQL_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
endif()

if(CMAKE_CROSSCOMPILING)
  find_program(VQL_WINE wine REQUIRED)
  find_program(VQL_WINEBOOT wineboot REQUIRED)
  find_program(VQL_WINESERVER wineserver REQUIRED)
  set(VQL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
  # Quiet and quick: no debug channels, no offer to install Mono or Gecko, and neither sound
  # drivers nor GStreamer decoders, whose host libraries talk on stderr where there is no
  # sound card. For vql.exe that is a machine without sound.
  set(VQL_WINE_ENVIRONMENT
    WINEPREFIX=${VQL_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv,winegstreamer=)
  # A machine with sound, for the tests that start a PulseAudio server of their own and
  # point PULSE_SERVER at it: the PulseAudio driver alone, and GStreamer to decode MP3.
  set(VQL_WINE_SOUND_ENVIRONMENT
    WINEPREFIX=${VQL_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winealsa.drv,wineoss.drv=)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${VQL_WINE_ENVIRONMENT} ${VQL_WINE})

  # Making a prefix takes a while and talks on stderr, so it is made once, before any test,
  # and made again when this file changes; its registry is on disk once the wine server has
  # ended. GStreamer is on while it is made: its DirectShow filters, which MCI plays MP3
  # through, are registered then or never. The sound drivers stay off, so nothing looks for
  # a sound server.
  add_custom_command(OUTPUT ${VQL_WINE_PREFIX}/system.reg
    COMMAND env WINEPREFIX=${VQL_WINE_PREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml,winealsa.drv,winepulse.drv,wineoss.drv= sh -c
      "'${VQL_WINESERVER}' -k 2>/dev/null; rm -rf '${VQL_WINE_PREFIX}' && '${VQL_WINEBOOT}' --init >/dev/null 2>&1 && '${VQL_WINESERVER}' -w"
    DEPENDS ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Making the wine prefix for the tests"
    VERBATIM)
  add_custom_target(vql_wine_prefix ALL DEPENDS ${VQL_WINE_PREFIX}/system.reg)
endif()

if(CMAKE_CROSSCOMPILING)
  set(VQL_PLATFORM_TEST_DEPENDENCIES vql_wine_prefix)
  # The wine server and the services wine starts with it (winedevice.exe and the like)
  # outlive the program that started them and keep its standard streams. Started by a
  # test, they would hold that test's output pipe open and ctest would wait for it until
  # the timeout. So they are started before every test, with nothing of ctest's, and
  # stopped after the last one.
  add_test(NAME WineServer.Start
    COMMAND env ${VQL_WINE_ENVIRONMENT} sh -c
      "{ '${VQL_WINESERVER}' -p; '${VQL_WINEBOOT}'; } </dev/null >/dev/null 2>&1; exit 0")
  add_test(NAME WineServer.Stop
    COMMAND env ${VQL_WINE_ENVIRONMENT} sh -c "'${VQL_WINESERVER}' -k; exit 0")
  set_tests_properties(WineServer.Start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(WineServer.Stop PROPERTIES FIXTURES_CLEANUP wine)
  set(VQL_TEST_FIXTURES FIXTURES_REQUIRED wine)
  # vql.exe itself under wine: the recorded transcripts byte for byte, with \n and with
  # \r\n line ends, with songs that cannot be played, output errors, input from a pipe
  # that wine cannot peek, --help, the one-shot commands, bags, and operands in any script.
  foreach(mode lf crlf songs errors pipe help commands bags unicode)
    add_test(NAME WineVql.${mode}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/testing/wine_transcripts.sh $<TARGET_FILE:vql>
        ${CMAKE_CURRENT_SOURCE_DIR}/shell/testdata ${VQL_CONTACT_ADDRESS}
        ${CMAKE_CURRENT_SOURCE_DIR}/assets/Song.mp3 ${mode})
    set_tests_properties(WineVql.${mode} PROPERTIES
      ENVIRONMENT "${VQL_WINE_ENVIRONMENT}" ${VQL_TEST_FIXTURES})
  endforeach()
  # vql.exe in a console of yellow on blue, and the colours a console gets: wine makes a
  # console only when it runs in a terminal, which the script gives it. VQL_TEST_CONSOLE
  # keeps the tests from skipping for want of one.
  add_test(NAME WineConsole.Colours
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/testing/wine_console.sh $<TARGET_FILE:vql_tests>
      VqlInAWindowsConsole.*:WindowsConsoleColours.*)
  set_tests_properties(WineConsole.Colours PROPERTIES
    ENVIRONMENT "${VQL_WINE_ENVIRONMENT};VQL_TEST_CONSOLE=1" ${VQL_TEST_FIXTURES})
  # Text on a console and typed at one: the characters themselves, in any script.
  add_test(NAME WineConsole.Text
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/testing/wine_console.sh $<TARGET_FILE:vql_tests>
      WindowsConsoleText.*:VqlOnAWindowsConsole.*)
  set_tests_properties(WineConsole.Text PROPERTIES
    ENVIRONMENT "${VQL_WINE_ENVIRONMENT};VQL_TEST_CONSOLE=1" ${VQL_TEST_FIXTURES})
  # The song as it is heard, recorded from a PulseAudio server of each test's own.
  foreach(case first-menu restart exit interrupt closed-pipe empty-song damaged-song own-song)
    add_test(NAME WineSound.${case}
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/testing/wine_sound.sh $<TARGET_FILE:vql>
        ${CMAKE_CURRENT_SOURCE_DIR}/assets/Song.mp3 ${case})
    set_tests_properties(WineSound.${case} PROPERTIES
      ENVIRONMENT "${VQL_WINE_SOUND_ENVIRONMENT}" LABELS slow TIMEOUT 120 ${VQL_TEST_FIXTURES})
  endforeach()
  # README.txt's ranges against --help and the dialogue, and its examples run by cmd.
  add_test(NAME WineReadme.RangesAndExamples
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_readme_test.sh $<TARGET_FILE:vql>
      ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_SOURCE_DIR}/shell/testdata/commands.txt)
  set_tests_properties(WineReadme.RangesAndExamples PROPERTIES
    ENVIRONMENT "${VQL_WINE_ENVIRONMENT}" ${VQL_TEST_FIXTURES})
  # The zip a Windows user downloads, made from this build: what it holds, and its vql.exe
  # heard playing the song beside it.
  add_test(NAME WinePackage.Zip
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_package_test.sh
      ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION} contents)
  set_tests_properties(WinePackage.Zip PROPERTIES
    ENVIRONMENT "${VQL_WINE_ENVIRONMENT}" ${VQL_TEST_FIXTURES})
  if(VQL_HARDENED)
    # What the zip's vql.exe is protected by, read from its PE header and symbols.
    add_test(NAME WindowsPackage.Hardening
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_package_test.sh
        ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION} hardening)
    set_tests_properties(WindowsPackage.Hardening PROPERTIES ENVIRONMENT
      "VQL_OBJDUMP=${CMAKE_OBJDUMP};VQL_NM=${CMAKE_NM}")
  endif()
  add_test(NAME WinePackage.Sound
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_package_test.sh
      ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_VERSION} sound)
  set_tests_properties(WinePackage.Sound PROPERTIES
    ENVIRONMENT "${VQL_WINE_SOUND_ENVIRONMENT}" LABELS slow TIMEOUT 120 ${VQL_TEST_FIXTURES})
endif()
