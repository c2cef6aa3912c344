/*
 * Tracks when the client was last heard from and tears down what it owns. PreStep renews the
 * activity time that IdleExpired measures against, and EndClientOwnedModes does the teardown,
 * finishing by letting a pending exit go on. The stamps of the program's own writes sit behind
 * their own mutex, since other threads record them.
 */
#include "ConfigWindow/ChannelSession.h"

#include "Storage/Protection/FileBytes.h"

namespace vn::app::control {

bool ChannelSession::TakesPreStep(std::uint16_t type) noexcept {
    switch (type) {
    case 30: case 32: case 34: case 36: case 38: case 56: case 58: case 60: case 118: case 120: case 122: return true;
    default: return false;
    }
}

void ChannelSession::PreStep(std::uint16_t type) {
    if (session_.open) session_.lastActivity = host_.TickMilliseconds();
    // A downloaded text stays for repeated chunk requests until another session request follows its end.
    if (type != 56) session_.config.WipeFinishedDownload();
    if (type != 118) session_.protectedFile.WipeFinishedDownload();
}

EndModesResult ChannelSession::EndClientOwnedModes() {
    if (host_.TrainingModeOn()) host_.PostTrainingModeOff();
    if (host_.PluginPreviewRunning()) host_.PostStopPluginPreview();
    if (!session_.open) return EndModesResult::NoSession;
    EndModesResult result = EndModesResult::Ended;
    // Deleted while the path is still known, as it is wiped below. A failed delete changes the
    // result but does not stop the teardown.
    if (!session_.snapshotPath.empty() && !config::DeleteFileBytes(session_.snapshotPath))
        result = EndModesResult::SnapshotNotDeleted;
    session_.open = false;
    session_.openForMainThread.store(false);
    ReleaseWiped(session_.snapshotPath);
    ReleaseWiped(session_.configPath);
    session_.configTimeAtOpen = 0;
    session_.lastActivity = 0;
    session_.config.Wipe();
    session_.protectedFile.Reset();
    session_.password = config::SecurePasswordBuffer();
    host_.Passwords().EndHold();
    if (onSessionEnded_) onSessionEnded_();
    // Comes last, so the session already counts as closed when the close is confirmed.
    ConfirmPendingExit();
    return result;
}

void ChannelSession::ConfirmPendingExit() {
    if (TakeExitPending()) host_.ConfirmClose();
}

bool ChannelSession::IdleExpired() const {
    // Exactly 10000 ms of silence is still within the limit; 10001 is not.
    return session_.open && host_.TickMilliseconds() - session_.lastActivity > kSessionIdleMs;
}

void ChannelSession::NoteOwnConfigWrite(std::uint64_t lastWriteTime) {
    std::lock_guard lock(stamps_.mutex);
    stamps_.configTime = lastWriteTime;
    stamps_.configValid = true;
}

void ChannelSession::RememberFileStamp(std::u16string_view path) {
    const FileStamp stamp = StampOf(path);
    std::lock_guard lock(stamps_.mutex);
    stamps_.autocorrect = stamp;
    stamps_.autocorrectValid = true;
}

}  // namespace vn::app::control
