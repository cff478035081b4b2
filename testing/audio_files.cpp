/*
 * Measures recordings and makes sound files for tests. A recording is read as raw 16-bit samples,
 * low byte first, in two interleaved channels at 44100 Hz, and gives its length, its peak within a
 * span or its audible stretches. The input files are a WAV and a module built byte by byte, and an
 * MP3 made by running sox and lame. The writers throw when a file cannot be made, while a
 * recording that cannot be opened counts as empty.
 */
#include "testing/audio_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/test_process.h"

namespace {

constexpr int rate = 44100;
// A twentieth of a second, 2205 frames: the step of audibleStretches, whose times are therefore
// multiples of 0.05 s.
constexpr int windowFrames = rate / 20;
constexpr int loudness = 200;

std::vector<std::int16_t> readSamples(const std::string& rawPath) {
    std::ifstream file(rawPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // An odd byte at the end is dropped by the division.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Without the casts to unsigned char, a low byte of 0x80 or more would be sign-extended
        // over the high one. The bytes C0 E0 give 0xE0C0, which is -8000.
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put16BigEndian(std::string& out, unsigned value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

void put32(std::string& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

double recordedSeconds(const std::string& rawPath) {
    // Two samples make a frame: 176400 samples are 88200 frames, or 2 seconds.
    return static_cast<double>(readSamples(rawPath).size()) / 2 / rate;
}

int peakBetween(const std::string& rawPath, const AudibleStretch& stretch) {
    const std::vector<std::int16_t> samples = readSamples(rawPath);
    // Cut to a whole frame before doubling, so the index falls on the first channel: 0.5 s is
    // frame 22050, sample 44100.
    const auto first = static_cast<std::size_t>(stretch.start * rate) * 2;
    const auto last = std::min(samples.size(), static_cast<std::size_t>(stretch.end * rate) * 2);
    int peak = 0;
    for (std::size_t i = first; i < last; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

std::vector<AudibleStretch> audibleStretches(const std::string& rawPath) {
    const std::vector<std::int16_t> samples = readSamples(rawPath);
    std::vector<AudibleStretch> stretches;
    const std::size_t windowSamples = 2 * windowFrames;
    // Only full windows are measured, so a tail shorter than 0.05 s is left out.
    for (std::size_t first = 0; first + windowSamples <= samples.size(); first += windowSamples) {
        int peak = 0;
        for (std::size_t i = first; i < first + windowSamples; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        if (peak < loudness) {
            continue;
        }
        const double start = static_cast<double>(first) / 2 / rate;
        const double end = start + 1.0 / 20;
        // Gaps shorter than 0.2 s do not split a stretch: one that ends at 1.00 grows to 1.15 for
        // a loud window at 1.10, while a window at 1.50 opens a new one.
        if (!stretches.empty() && start - stretches.back().end < 0.2) {
            stretches.back().end = end;
        } else {
            stretches.push_back({start, end});
        }
    }
    return stretches;
}

std::string describe(const std::vector<AudibleStretch>& stretches) {
    std::string text;
    char buffer[64];
    for (const AudibleStretch& stretch : stretches) {
        std::snprintf(buffer, sizeof buffer, "%s%.2f-%.2f", text.empty() ? "" : " ", stretch.start,
                      stretch.end);
        text += buffer;
    }
    return text.empty() ? "(silence)" : text;
}

void writeToneWav(const std::string& path, double seconds) {
    const auto frames = static_cast<unsigned>(seconds * rate);
    std::string bytes = "RIFF";
    // The size of all that follows this field: 36 bytes of headers and two per frame, so 88236 for
    // one second.
    put32(bytes, 36 + frames * 2);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, 1);  // mono
    put32(bytes, rate);
    put32(bytes, rate * 2);
    put16(bytes, 2);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, frames * 2);
    for (unsigned i = 0; i < frames; ++i) {
        // A square wave of 50 frames up and 50 down, so 441 Hz. The mask leaves -8000 as its
        // 16-bit pattern, 0xE0C0.
        put16(bytes, (i / 50) % 2 == 0 ? 8000 : static_cast<unsigned>(-8000) & 0xFFFF);
    }
    writeWholeFile(path, bytes);
}

void writeTinyModule(const std::string& path, int speed) {
    constexpr unsigned sampleWords = 16;
    std::string bytes(20, '\0');  // title
    for (int sample = 0; sample < 31; ++sample) {
        bytes += std::string(22, '\0');  // name
        if (sample == 0) {
            // Lengths in a module count 16-bit words, so 16 stands for the 32 bytes of sample data
            // written at the end.
            put16BigEndian(bytes, sampleWords);
            bytes += '\0';                       // finetune
            bytes += '\x40';                     // full volume
            put16BigEndian(bytes, 0);            // loop start
            put16BigEndian(bytes, sampleWords);  // loop length: the whole sample
        } else {
            bytes += std::string(6, '\0');
            // The 30 unused samples have length 0 and a loop length of one word, the format's way
            // of saying no loop.
            put16BigEndian(bytes, 1);
        }
    }
    bytes += '\x01';                  // one position
    bytes += '\x7F';                  // restart position
    bytes += std::string(128, '\0');  // it is pattern 0
    bytes += "M.K.";
    for (int row = 0; row < 64; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            if (row == 0 && channel == 0) {
                // Sample 1 at period 214, and a row every 20 ms times speed.
                bytes += '\x00';
                bytes += '\xD6';
                // The high digit is the low half of the sample number, 1; the low digit, F, is the
                // set-speed effect, whose parameter is the next byte. With a speed of 6 a row
                // lasts 120 ms and the 64 rows 7.68 s.
                bytes += '\x1F';
                bytes += static_cast<char>(speed);
            } else {
                bytes += std::string(4, '\0');
            }
        }
    }
    for (unsigned i = 0; i < sampleWords * 2; ++i) {
        bytes += static_cast<char>(i < sampleWords ? 100 : -100);
    }
    writeWholeFile(path, bytes);
}

void writeToneMp3(const std::string& path, double seconds) {
    const std::string wav = path + ".wav";
    // The steps are joined by &&, so a failure in any of them skips the rest and shows in the exit
    // status tested below.
    const std::string command =
        "sox -R -q -n -r 44100 -c 1 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
        " sine 440 vol 0.5 && lame --quiet -b 64 '" + wav + "' '" + path + "' && rm '" + wav + "'";
    if (runShellCommand(command, path + ".log") != 0) {
        throw std::runtime_error("cannot make an MP3 with sox and lame: " + command);
    }
}
