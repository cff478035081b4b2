# The background-music sources, kept apart so the sound back end can grow on its own.
set(VQL_SOUND_SOURCES sound/background_song.cpp)
set(VQL_SOUND_TEST_SOURCES)
set(VQL_SOUND_LIBRARIES)
