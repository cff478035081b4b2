// The audio back end on Windows: MCI, through winmm's mciSendString.

// windows.h brings mciSendString with it (from mmsystem.h, which cannot stand alone).
#include <windows.h>

#include "sound/audio_back_end.h"
#include "sound/mci_audio_back_end.h"

namespace {

class WinmmCommands final : public MciCommands {
  public:
    bool send(const std::string& command, std::string& reply) override {
        char answer[128] = "";
        const MCIERROR error = mciSendStringA(command.c_str(), answer, sizeof answer, nullptr);
        reply = answer;
        return error == 0;
    }
};

}  // namespace

AudioBackEnd& platformAudioBackEnd() {
    // Never destroyed, like the devices it opened: nothing is closed while the process exits.
    static AudioBackEnd* const backEnd = new MciAudioBackEnd(*new WinmmCommands);
    return *backEnd;
}

void prepareAudioLibrary() {
    // MCI writes nothing to standard error.
}
