#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The program's arguments as the rest of vql reads them: UTF-8 text, whatever the system
// passes. On Windows they are read as the system gives them, in UTF-16, so that no character
// outside the ANSI code page is lost or made another, and "/?" (alone, or after a command's
// name) asks for the help, as it does of every Windows command; elsewhere they are main's own
// bytes.
class ProgramArguments {
  public:
    // From argc and argv as main received them (Windows reads its own command line instead).
    ProgramArguments(int argc, char* argv[]);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // The arguments after the program's name, valid as long as this object.
    std::span<const char* const> afterName() const { return pointers_; }

  private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

// The environment variable name as UTF-8 text; nothing when it is not set. On Windows it is
// read as the system keeps it, in UTF-16; elsewhere it is its own bytes.
std::optional<std::string> environmentVariable(const char* name);

// The file a command line or environment text (UTF-8, as above) names: on Windows its
// characters, elsewhere its bytes as they are.
std::filesystem::path pathFromText(const std::string& text);
