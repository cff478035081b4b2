# The background music: the sound objects, their SDL2_mixer back end and the song.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VQL_AUDIO REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer alsa libmpg123)

set(VQL_SOUND_SOURCES
  sound/background_song.cpp
  sound/sdl_audio_back_end.cpp
  sound/sound.cpp
)
set(VQL_SOUND_TEST_SOURCES
  sound/recording_audio_back_end.cpp
  sound/audio_test_support.cpp
  sound/background_song_test.cpp
  sound/sdl_audio_back_end_test.cpp
  sound/sound_test.cpp
)
set(VQL_SOUND_LIBRARIES PkgConfig::VQL_AUDIO ${CMAKE_DL_LIBS})
