#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files the background song is looked for in, in order: "Song.mp3" in the current
// directory, the song installed with the program (found from the executable's directory,
// so a moved installation still finds it: on Windows the one beside vql.exe) and, in a
// development build on POSIX systems, for the executable in its build directory, the one in
// the source's assets/.
std::vector<std::filesystem::path> songCandidates();

// The song file among candidates (songCandidates() for the program): the first that exists,
// when it is a regular file. Empty when none exists or when the first that does is something
// else (a FIFO would make the open wait for a writer, a device might never end).
std::filesystem::path findSong(const std::vector<std::filesystem::path>& candidates);

// Why the file a user named cannot be the song, in the system's words or a few of vql's ("No
// such file or directory", "not a regular file", "not an MP3 file"); empty when it can: a
// regular file that opens for reading and starts as an MP3 file does, with an ID3v2 tag or
// an MPEG audio frame header.
std::string songFileProblem(const std::filesystem::path& file);
