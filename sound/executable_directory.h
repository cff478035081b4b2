#pragma once

#include <filesystem>

// The directory that holds the running program's executable; empty when it cannot be told.
std::filesystem::path executableDirectory();
