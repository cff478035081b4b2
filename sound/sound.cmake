# The background music: the sound objects, the song, and the platform's audio back end.
# On Windows that is winmm's MCI, linked in (winmm is cheap to load). Elsewhere it is
# SDL2_mixer, in a module of its own, vql-sdl-audio.so, which the program opens at run time
# only when there is a song to play: vql itself links none of the audio libraries.
#
# Defines VQL_SOUND_SOURCES and VQL_SOUND_LIBRARIES (for the program's core),
# VQL_SOUND_TEST_SOURCES and VQL_SOUND_TEST_LIBRARIES (for the tests), and the target
# vql-sdl-audio, installed into ${CMAKE_INSTALL_LIBDIR}/vql. The MCI back end's own logic is
# tested on every platform, over a pretend MCI.
include(GNUInstallDirs)
find_package(Threads REQUIRED)

set(VQL_SOUND_TEST_SOURCES
  sound/audio_back_end_behaviour.cpp
  sound/audio_levels_test.cpp
  sound/background_song_test.cpp
  sound/mci_audio_back_end_test.cpp
  sound/recording_audio_back_end.cpp
  sound/sound_test.cpp
)

if(WIN32)
  set(VQL_SOUND_SOURCES
    sound/audio_back_end_windows.cpp
    sound/audio_thread_windows.cpp
    sound/background_song.cpp
    sound/executable_directory_windows.cpp
    sound/mci_audio_back_end.cpp
    sound/song_files.cpp
    sound/sound.cpp
  )
  set(VQL_SOUND_LIBRARIES Threads::Threads winmm)
  set(VQL_SOUND_TEST_LIBRARIES)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VQL_AUDIO REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer alsa libmpg123)

  set(VQL_SOUND_SOURCES
    sound/audio_back_end_linux.cpp
    sound/audio_thread_posix.cpp
    sound/background_song.cpp
    sound/executable_directory_linux.cpp
    sound/song_files.cpp
    sound/sound.cpp
  )
  set(VQL_SOUND_LIBRARIES Threads::Threads ${CMAKE_DL_LIBS})

  # Where the installed program finds the module, relative to its own folder.
  file(RELATIVE_PATH VQL_AUDIO_MODULE_FROM_PROGRAM
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}/vql")
  set_source_files_properties(sound/audio_back_end_linux.cpp PROPERTIES
    COMPILE_DEFINITIONS "VQL_AUDIO_MODULE_FROM_PROGRAM=\"${VQL_AUDIO_MODULE_FROM_PROGRAM}\"")

  # The back end, compiled once for the module and for the tests that drive it directly.
  add_library(vql_sdl_audio_objects OBJECT sound/sdl_audio_back_end.cpp)
  set_target_properties(vql_sdl_audio_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(vql_sdl_audio_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vql_sdl_audio_objects PUBLIC PkgConfig::VQL_AUDIO ${CMAKE_DL_LIBS})

  # Built next to vql, where the program looks first.
  add_library(vql-sdl-audio MODULE)
  target_link_libraries(vql-sdl-audio PRIVATE vql_sdl_audio_objects)
  if(NOT VQL_SANITIZE)
    # The sanitizers' runtime comes with the program, so only then can all be resolved here.
    target_link_options(vql-sdl-audio PRIVATE LINKER:--no-undefined)
  endif()
  set_target_properties(vql-sdl-audio PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  install(TARGETS vql-sdl-audio LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/vql")

  list(APPEND VQL_SOUND_TEST_SOURCES
    sound/audio_test_support.cpp
    sound/background_song_e2e_test.cpp
    sound/mci_audio_back_end.cpp
    sound/sdl_audio_back_end_test.cpp
  )
  set(VQL_SOUND_TEST_LIBRARIES vql_sdl_audio_objects)
endif()
