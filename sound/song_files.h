#pragma once

#include <filesystem>
#include <vector>

// The files the background song is looked for in, in order: "Song.mp3" in the current
// directory, the song installed with the program (found from the executable's directory,
// so a moved installation still finds it) and, for the executable a build left in its
// build directory, the one in the source's assets/.
std::vector<std::filesystem::path> songCandidates();
