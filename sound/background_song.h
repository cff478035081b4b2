#pragma once

// Opens "Song.mp3" from the current directory for the background song; plays nothing yet.
void startBackgroundSong();

// Starts the background song again if it is not playing. Called before every menu.
void keepBackgroundSongPlaying();
