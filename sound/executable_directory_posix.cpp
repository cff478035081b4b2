/*
 * Follows the /proc/self/exe link to the running program's file and keeps its parent directory.
 */
#include "sound/executable_directory.h"

std::filesystem::path executableDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}
