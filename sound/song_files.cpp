#include "sound/song_files.h"

#include "sound/executable_directory.h"

std::vector<std::filesystem::path> songCandidates() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates = {"Song.mp3"};
    const fs::path directory = executableDirectory();
    if (directory.empty()) {
        return candidates;
    }
    candidates.push_back(directory / VQL_DATA_FROM_BINARY / "Song.mp3");
    std::error_code error;
    if (fs::equivalent(directory, VQL_BUILD_DIRECTORY, error)) {
        candidates.push_back(fs::path(VQL_SOURCE_ASSETS) / "Song.mp3");
    }
    return candidates;
}
