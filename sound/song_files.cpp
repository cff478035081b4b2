#include "sound/song_files.h"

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
