#include "App/Shell/ExitDuringEditSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace vn::app {
namespace {

// The channel as the close handler sees it. `afterLook` runs right after the handler's n-th look at
// the session (1-based): the server thread ending the session just then, as its end does (the flag
// drops first, then the pending exit is taken and confirmed).
class FakeChannel final : public IMmfConfigChannel {
public:
    bool open = true;
    std::atomic<bool> pending{false};
    int confirmed = 0;
    int looks = 0;
    int endAfterLook = 0;  // 0: the session does not end during the handler

    void EndSession() {
        open = false;
        if (pending.exchange(false)) ++confirmed;
    }

    bool IsAttached() const override { return true; }
    void SetExitRequestedByProgram(bool requested) override {
        if (requested) pending.store(true);
    }
    bool TakeExitRequestedByProgram() override { return pending.exchange(false); }
    void AttachConfigWindow(WindowHandle) override {}
    bool OpenConfigWindow(int) override { return true; }
    bool IsEditModeOpen() const override {
        auto& self = const_cast<FakeChannel&>(*this);
        const bool answer = open;
        if (++self.looks == endAfterLook) self.EndSession();
        return answer;
    }
    void ShowConfigHelp(int) override {}
    void NoteOwnConfigWrite(std::uint64_t) override {}
    void RememberFileStamp(std::u16string_view) override {}
    void Shutdown() override {}
};

TEST(ExitDuringEditSession, ExactlyOneSideLetsTheCloseGoOn) {
    const struct {
        const char* name;
        bool open;
        int endAfterLook;
        bool posted;
        CloseDuringSession expected;
        int confirmedBySession;  // closes confirmed by the session's end (or later by the window)
    } kRows[] = {
        {"no session", false, 0, true, CloseDuringSession::GoesOn, 0},
        {"the session stays: the window is asked to exit", true, 0, true, CloseDuringSession::WaitsForSession, 0},
        {"the session ends between the look and the mark", true, 1, true, CloseDuringSession::GoesOn, 0},
        {"the session ends after the mark", true, 2, true, CloseDuringSession::WaitsForSession, 1},
        {"the window cannot be asked", true, 0, false, CloseDuringSession::GoesOn, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        FakeChannel channel;
        channel.open = row.open;
        channel.endAfterLook = row.endAfterLook;
        int asked = 0;
        EXPECT_EQ(CloseWithEditSession(channel, [&] { return ++asked, row.posted; }), row.expected);
        EXPECT_EQ(channel.confirmed, row.confirmedBySession);
        if (row.expected == CloseDuringSession::GoesOn) EXPECT_FALSE(channel.pending) << "no mark left behind";
        // Once the session has ended, the program has closed exactly once: now, or by the end's confirmation.
        if (channel.open) channel.EndSession();
        EXPECT_EQ(channel.confirmed + (row.expected == CloseDuringSession::GoesOn ? 1 : 0), 1);
    }
}

}  // namespace
}  // namespace vn::app
