#pragma once

// The song the program plays for as long as it runs: "Song.mp3" from the current directory,
// else the one installed with the program (see songCandidates). The audio library is loaded
// and started, and the song opened and first played, on a thread of its own, so nothing the
// dialogue prints waits for them. Called from main's thread only.

// Looks for the song: the first of songCandidates() that exists, played only if it is a
// regular file; loads no audio library and plays nothing yet. Called once by main, before
// the banner. Without a song file, or when it is never called, no audio library is loaded.
void startBackgroundSong();

// Called before every menu. The first call starts the audio library and the song on their
// thread; once that is done, each call starts the song again if it is no longer playing.
void keepBackgroundSongPlaying();

// Waits for the thread that starts the audio library, if there is one. Called by main
// before it returns, so the process never ends while the library is half started.
void finishBackgroundSong();
