#include "sound/background_song.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "console/signals.h"
#include "sound/audio_thread.h"

namespace fs = std::filesystem;

// The player

SongPlayer::SongPlayer(AudioBackEnd& backEnd, std::string fileName)
    : system_{backEnd}, fileName_(std::move(fileName)) {}

void SongPlayer::keepPlaying() {
    if (closed_) {
        return;
    }
    if (!song_) {
        // Made here, not before: the first sound object starts the library.
        song_.emplace(system_);
        opened_ = song_->load(fileName_.c_str());
        if (opened_) {
            song_->play();
        }
        return;
    }
    // Played again as it is, without a rewind: a finished stream starts from its beginning.
    if (opened_ && !song_->isPlaying()) {
        song_->play();
    }
}

void SongPlayer::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (!song_) {
        return;
    }
    if (opened_) {
        song_->stop();
    }
    system_.backEnd.close();
}

// The audio thread

struct BackgroundSong::Mailbox {
    // Waiting: the thread runs but has not touched the library yet; Starting: it is inside
    // the library's start; Serving: it answers requests.
    enum class Phase { NotStarted, Waiting, Starting, Serving, Closed };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::NotStarted;
    bool keepPlaying = false;
    bool closing = false;
};

BackgroundSong::BackgroundSong(fs::path fileName, std::function<AudioBackEnd&()> openBackEnd,
                               std::chrono::milliseconds startDelay)
    : fileName_(std::move(fileName)),
      openBackEnd_(std::move(openBackEnd)),
      startDelay_(startDelay),
      mailbox_(std::make_shared<Mailbox>()) {}

BackgroundSong::~BackgroundSong() {
    if (thread_ != 0) {
        detachThread(thread_);
    }
}

void BackgroundSong::keepPlaying() {
    if (fileName_.empty()) {
        return;
    }
    std::unique_lock lock(mailbox_->mutex);
    if (mailbox_->phase != Mailbox::Phase::NotStarted) {
        mailbox_->keepPlaying = true;
        lock.unlock();
        mailbox_->changed.notify_all();
        return;
    }
    mailbox_->phase = Mailbox::Phase::Waiting;
    lock.unlock();
    try {
        thread_ = startThread(
            [mailbox = mailbox_, fileName = fileName_, openBackEnd = openBackEnd_,
             startDelay = startDelay_] { serve(mailbox, fileName, openBackEnd, startDelay); },
            audioThreadStackBytes);
    } catch (const std::bad_alloc&) {
        // Music is never worth a failure: without memory for it, the program runs silent.
    }
    if (thread_ == 0) {
        // No thread to spare (a tight process limit): no music either.
        lock.lock();
        mailbox_->phase = Mailbox::Phase::Closed;
    }
}

bool BackgroundSong::close(std::chrono::milliseconds bound) {
    std::unique_lock lock(mailbox_->mutex);
    switch (mailbox_->phase) {
        case Mailbox::Phase::NotStarted:
            mailbox_->phase = Mailbox::Phase::Closed;
            return true;
        case Mailbox::Phase::Starting:
            // The thread closes what it started as soon as the start is over, if the
            // process is still there.
            mailbox_->closing = true;
            return false;
        case Mailbox::Phase::Waiting:
        case Mailbox::Phase::Serving:
        case Mailbox::Phase::Closed:
            break;
    }
    mailbox_->closing = true;
    mailbox_->changed.notify_all();
    if (!mailbox_->changed.wait_for(lock, bound,
                                    [&] { return mailbox_->phase == Mailbox::Phase::Closed; })) {
        return false;
    }
    lock.unlock();
    if (thread_ != 0) {
        // Only the thread's last steps are left: once it is gone, nothing of it runs while
        // the program ends.
        joinThread(std::exchange(thread_, 0));
    }
    return true;
}

void BackgroundSong::serve(const std::shared_ptr<Mailbox>& mailbox, const fs::path& fileName,
                           const std::function<AudioBackEnd&()>& openBackEnd,
                           std::chrono::milliseconds startDelay) {
    // The program's signals are main's to handle: none may interrupt the library.
    blockHandledSignals();
    {
        std::unique_lock lock(mailbox->mutex);
        if (mailbox->changed.wait_for(lock, startDelay, [&] { return mailbox->closing; })) {
            mailbox->phase = Mailbox::Phase::Closed;
            mailbox->changed.notify_all();
            return;
        }
        mailbox->phase = Mailbox::Phase::Starting;
    }
    std::optional<SongPlayer> player;
    try {
        player.emplace(openBackEnd(), fileName.string());
        player->keepPlaying();
        std::unique_lock lock(mailbox->mutex);
        mailbox->phase = Mailbox::Phase::Serving;
        for (;;) {
            mailbox->changed.wait(lock, [&] { return mailbox->keepPlaying || mailbox->closing; });
            if (mailbox->closing) {
                break;
            }
            mailbox->keepPlaying = false;
            lock.unlock();
            player->keepPlaying();
            lock.lock();
        }
    } catch (const std::exception&) {
        // Music is never worth a failure: without memory, or with a file name that the
        // system's encoding cannot hold, the song goes silent and the program goes on.
    }
    try {
        if (player) {
            player->close();
        }
    } catch (const std::bad_alloc&) {
        // Closing as far as memory allowed is all that can be done.
    }
    const std::lock_guard lock(mailbox->mutex);
    mailbox->phase = Mailbox::Phase::Closed;
    mailbox->changed.notify_all();
}
