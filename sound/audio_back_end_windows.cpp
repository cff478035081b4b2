// The audio back end on Windows: MCI, through winmm's mciSendString.

// windows.h brings mciSendString with it (from mmsystem.h, which cannot stand alone).
#include <windows.h>

#include <string>

#include "sound/audio_back_end.h"
#include "sound/mci_audio_back_end.h"

namespace {

// UTF-16 from UTF-8, the encoding of the program's file names (std::filesystem's on
// Windows): the ANSI code page cannot name every folder a user has.
std::wstring wideFromUtf8(const std::string& text) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

class WinmmCommands final : public MciCommands {
  public:
    bool send(const std::string& command, std::string& reply) override {
        wchar_t answer[128] = L"";
        const MCIERROR error = mciSendStringW(wideFromUtf8(command).c_str(), answer,
                                              sizeof answer / sizeof answer[0], nullptr);
        // Replies are numbers and mode words, so ASCII.
        reply.clear();
        for (const wchar_t* c = answer; *c != L'\0'; ++c) {
            reply += static_cast<char>(*c);
        }
        return error == 0;
    }
};

}  // namespace

AudioBackEnd& platformAudioBackEnd() {
    // Never destroyed: the song closes the devices it opened before the process ends.
    static AudioBackEnd* const backEnd = new MciAudioBackEnd(*new WinmmCommands);
    return *backEnd;
}

void prepareAudioLibrary() {
    // MCI writes nothing to standard error.
}
