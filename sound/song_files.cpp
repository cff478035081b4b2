#include "sound/song_files.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "sound/executable_directory.h"

namespace fs = std::filesystem;

std::vector<fs::path> songCandidates() {
    std::vector<fs::path> candidates = {"Song.mp3"};
    const fs::path directory = executableDirectory();
    if (directory.empty()) {
        return candidates;
    }
    candidates.push_back((directory / VQL_DATA_FROM_BINARY / "Song.mp3").lexically_normal());
#ifdef VQL_SOURCE_ASSETS
    // Only a development build knows where it was built, so a package carries no path of
    // the machine that made it.
    std::error_code error;
    if (fs::equivalent(directory, VQL_BUILD_DIRECTORY, error)) {
        candidates.push_back(fs::path(VQL_SOURCE_ASSETS) / "Song.mp3");
    }
#endif
    return candidates;
}

fs::path findSong(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        if (!fs::exists(status)) {
            continue;
        }
        // Whatever it is, the first song that exists is the one.
        return fs::is_regular_file(status) ? candidate : fs::path();
    }
    return {};
}

namespace {

// Whether the first four bytes of a file are an ID3v2 tag's or an MPEG audio frame's header
// (the frame sync, then a version, a layer, a bit rate and a sample rate that exist).
bool startsAsMp3(const std::array<unsigned char, 4>& head) {
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
        return true;
    }
    const bool sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    const bool version = ((head[1] >> 3) & 3) != 1;
    const bool layer = ((head[1] >> 1) & 3) != 0;
    const bool bitRate = (head[2] >> 4) != 15;
    const bool sampleRate = ((head[2] >> 2) & 3) != 3;
    return sync && version && layer && bitRate && sampleRate;
}

}  // namespace

std::string songFileProblem(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error) {
        return error.message();
    }
    if (!fs::is_regular_file(status)) {
        return "not a regular file";
    }
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        // The C library's reason, where the stream's open left one.
        return errno != 0 ? std::generic_category().message(errno) : "cannot be opened";
    }
    std::array<unsigned char, 4> head{};
    stream.read(reinterpret_cast<char*>(head.data()), head.size());
    if (stream.gcount() != static_cast<std::streamsize>(head.size()) || !startsAsMp3(head)) {
        return stream.bad() ? std::string("cannot be read") : std::string("not an MP3 file");
    }
    return {};
}
