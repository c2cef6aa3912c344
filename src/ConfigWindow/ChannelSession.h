#pragma once
// What the control channel keeps for its client between requests beyond the transport: the edit session,
// the program's own writes of the session's files, and the exit the program waits with while a session
// is open. It also ends everything the client owns in one place (the session, gesture training, a plugin
// preview), whether the client asks, goes silent, ends, or the channel stops.
//
// Thread: the control channel's server thread (or the thread that stops the channel, after the server
// thread has ended), except where marked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "ConfigWindow/EditSession.h"
#include "ConfigWindow/EditSessionHost.h"

namespace vn::app::control {

inline constexpr std::uint64_t kSessionIdleMs = 10000;

enum class EndModesResult : std::uint32_t { Ended = 0, NoSession = 1, SnapshotNotDeleted = 2 };

class ChannelSession {
public:
    explicit ChannelSession(IEditSessionHost& host) : host_(host) {}
    ChannelSession(const ChannelSession&) = delete;
    ChannelSession& operator=(const ChannelSession&) = delete;

    IEditSessionHost& Host() noexcept { return host_; }
    ConfigEditSession& Session() noexcept { return session_; }
    const ConfigEditSession& Session() const noexcept { return session_; }
    OwnWriteStamps& Stamps() noexcept { return stamps_; }

    // Requests 30, 32, 34, 36, 38, 56, 58, 60, 118, 120 and 122 refresh the session's activity, and all
    // but the download requests release a download whose end was sent.
    static bool TakesPreStep(std::uint16_t type) noexcept;
    void PreStep(std::uint16_t type);

    // Training and a preview end (posted), then the session: its snapshot deleted, every buffer wiped,
    // the password cache's hold ended; a pending exit goes on.
    EndModesResult EndClientOwnedModes();
    // An exit the program waited with goes on: the close is confirmed and asked again.
    void ConfirmPendingExit();
    // True when a session is open and no session request came for more than ten seconds.
    bool IdleExpired() const;
    // Called once each session ends (the channel clears what its last replies carried).
    void OnSessionEnded(std::function<void()> call) { onSessionEnded_ = std::move(call); }

    // Main thread: the close handler's view.
    bool IsOpenForMainThread() const noexcept { return session_.openForMainThread.load(); }
    // Main thread: the program was asked to exit; false when it was already pending.
    bool SetExitPending() noexcept { return !exitPending_.exchange(true); }
    bool TakeExitPending() noexcept { return exitPending_.exchange(false); }

    // Any thread: the program's own writes (the save queue's and the password operations').
    void NoteOwnConfigWrite(std::uint64_t lastWriteTime);
    void RememberFileStamp(std::u16string_view path);

private:
    IEditSessionHost& host_;
    ConfigEditSession session_;
    OwnWriteStamps stamps_;
    std::atomic<bool> exitPending_{false};
    std::function<void()> onSessionEnded_;
};

}  // namespace vn::app::control
