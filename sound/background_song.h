#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/audio_back_end.h"
#include "sound/audio_thread.h"
#include "sound/sound.h"

// What is done with the song, on the one thread that owns the audio library.
class SongPlayer {
  public:
    // Plays fileName through backEnd, which is not started yet.
    SongPlayer(AudioBackEnd& backEnd, std::string fileName);

    // Called at every menu. The first call starts the library, opens the song and plays it;
    // later ones play it again, from its start, once it has ended, and leave it alone while
    // it plays. A song that could not be opened is not tried again.
    void keepPlaying();

    // Stops the song and closes the library (if it was started); later calls do nothing.
    void close();

  private:
    // The song's stream, destroyed as what it is.
    struct Stream final : StreamSound {
        using StreamSound::StreamSound;
    };

    SoundSystem system_;
    std::string fileName_;
    std::optional<Stream> song_;
    bool opened_ = false;
    bool closed_ = false;
};

// The song the program plays while it runs. A thread of its own, started at the first menu
// with a stack of its own size, owns the audio library for the program's life: it loads the
// library, starts it, opens and plays the song, answers keepPlaying and closes it all at the
// end. The dialogue only posts requests to it and never waits for it, except for a short
// bound in close.
class BackgroundSong {
  public:
    // A song that plays fileName (nothing when it is empty) through the back end that
    // openBackEnd gives; openBackEnd is called on the audio thread, startDelay after the
    // first menu (unless the program is leaving by then). Starts nothing yet.
    BackgroundSong(std::filesystem::path fileName, std::function<AudioBackEnd&()> openBackEnd,
                   std::chrono::milliseconds startDelay = {});
    // Leaves an audio thread that is still running to itself: it keeps what it needs alive.
    ~BackgroundSong();
    BackgroundSong(const BackgroundSong&) = delete;
    BackgroundSong& operator=(const BackgroundSong&) = delete;

    // Called before every menu; never waits. The first call starts the audio thread, which
    // starts the song after the delay; later ones ask it to play the song again if it has
    // ended.
    void keepPlaying();

    // Asks the audio thread to stop the song and close the library, and waits up to bound
    // for that. True when the thread is done with the library, or never started; false when
    // it is not done in time, or still inside the library's start (which is not waited for
    // at all): the process must then end without running what could race that thread.
    // Later calls only wait again.
    bool close(std::chrono::milliseconds bound);

  private:
    struct Mailbox;

    // The audio thread's life: starts the song, then answers requests until asked to close.
    static void serve(const std::shared_ptr<Mailbox>& mailbox,
                      const std::filesystem::path& fileName,
                      const std::function<AudioBackEnd&()>& openBackEnd,
                      std::chrono::milliseconds startDelay);

    std::filesystem::path fileName_;
    std::function<AudioBackEnd&()> openBackEnd_;
    std::chrono::milliseconds startDelay_;
    // The audio thread until it is joined or left; 0 for none.
    ThreadHandle thread_ = 0;
    // Shared with the audio thread, which may outlive this object.
    std::shared_ptr<Mailbox> mailbox_;
};
