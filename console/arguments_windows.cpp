#include "console/arguments_windows.h"

#include <windows.h>

#include <cstdlib>

#include "console/arguments.h"

// The C runtime's own reading of the command line, in UTF-16: the same quoting rules as the
// narrow argv it gives main, without the trip through the ANSI code page, which loses what
// it lacks and turns fullwidth letters and digits into ASCII ones.
struct _startupinfo;
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                      int expandWildcards, _startupinfo* startup);

namespace {

std::string utf8Of(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();
    return text;
}

}  // namespace

std::vector<std::string> utf8Arguments(std::span<const wchar_t* const> wide) {
    if (wide.size() == 1 && std::wstring_view(wide[0]) == L"/?") {
        return {"--help"};
    }
    std::vector<std::string> texts;
    texts.reserve(wide.size());
    bool ended = false;  // after "--", which ends the options
    for (const wchar_t* argument : wide) {
        // After the first argument (a command's name, say), "/?" is the help of what the line
        // names.
        const bool help = !ended && !texts.empty() && std::wstring_view(argument) == L"/?";
        texts.push_back(help ? std::string("--help") : utf8Of(argument));
        ended = ended || texts.back() == "--";
    }
    return texts;
}

ProgramArguments::ProgramArguments(int argc, char* argv[]) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    // No wildcards, as main's arguments have none: "vql pick *" picks the star.
    int startupMode = 0;
    if (__wgetmainargs(&count, &wide, &environment, 0,
                       reinterpret_cast<_startupinfo*>(&startupMode)) == 0 &&
        wide != nullptr && count > 0) {
        texts_ = utf8Arguments(std::span<const wchar_t* const>(wide + 1, count - 1));
    } else {
        // Not to be expected; main's own arguments are better than none.
        for (int i = 1; i < argc; ++i) {
            texts_.emplace_back(argv[i]);
        }
    }
    for (const std::string& text : texts_) {
        pointers_.push_back(text.c_str());
    }
}

std::optional<std::string> environmentVariable(const char* name) {
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* const value = _wgetenv(wideName.c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(utf8Of(value));
}

std::filesystem::path pathFromText(const std::string& text) {
    const std::u8string characters(text.begin(), text.end());
    return std::filesystem::path(characters);
}
