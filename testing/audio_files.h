#pragma once

// Test-only: sound files made on the spot, and what SDL's disk driver wrote.

#include <cstdint>
#include <string>
#include <vector>

// A stretch of the recorded output, in seconds from its start.
struct AudibleStretch {
    double start;
    double end;
};

// The stretches of a raw 16-bit stereo 44100 Hz recording that are not silent, in 50 ms
// steps; gaps shorter than 0.2 s are bridged.
std::vector<AudibleStretch> audibleStretches(const std::string& rawPath);

// The largest sample magnitude in a stretch of a raw 16-bit stereo 44100 Hz recording.
int peakBetween(const std::string& rawPath, const AudibleStretch& stretch);

// Seconds of audio in a raw 16-bit stereo 44100 Hz recording.
double recordedSeconds(const std::string& rawPath);

// Writes a mono 16-bit 44100 Hz WAV file of a square wave lasting seconds.
void writeToneWav(const std::string& path, double seconds);

// Writes a four-channel ProTracker module that plays one looped note for about 1.3 s
// times speed (1 to 31).
void writeTinyModule(const std::string& path, int speed = 1);

// Encodes a steady tone lasting seconds as MP3 with sox and lame.
void writeToneMp3(const std::string& path, double seconds);

// Text for a failed expectation: the stretches as "0.00-2.50 4.50-5.50".
std::string describe(const std::vector<AudibleStretch>& stretches);
