#include <cstdlib>

#include "console/arguments.h"

ProgramArguments::ProgramArguments(int argc, char* argv[]) {
    // The bytes as they came: a POSIX system gives no encoding to check them against.
    for (int i = 1; i < argc; ++i) {
        pointers_.push_back(argv[i]);
    }
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* const value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(text);
}
