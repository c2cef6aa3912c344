// The toast queue over fake kits: the setting, queue order, waits that end (a stopped caller, a hung
// kit, the main thread, a kit that throws), a kit that cannot initialise or show with and without a
// fallback standing in, and a thread that cannot start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/Toasts/ToastService.h"
#include "Support/CapturedLines.h"
#include "Support/Eventually.h"

namespace vn::scripting {
namespace {

using namespace std::chrono_literals;

// What the fake kits of one test saw; shared with the kit, which the toast thread owns.
struct KitLog {
    // Guards shown. The kit writes appName and appId without it, so read those only after a
    // QueueToast has answered true.
    std::mutex mutex;
    std::vector<std::u16string> shown;
    std::u16string appName;
    std::u16string appId;
    std::atomic<bool> initializeFails{false};
    std::atomic<bool> showFails{false};
    // Keeps Show in its loop until cleared, so a test that sets it must clear it before it ends.
    std::atomic<bool> hang{false};
    std::atomic<bool> throwOnShow{false};
    std::atomic<int> initializeCalls{0};

    // Returns a copy made under the lock, so a test can look at it while the toast thread goes on
    // adding.
    std::vector<std::u16string> Shown() {
        std::lock_guard lock(mutex);
        return shown;
    }
};

// Takes its behaviour from the log's switches at the time of each call, so a test can change the
// outcome while the toast thread is already inside Show.
class FakeKit final : public IToastKit {
public:
    explicit FakeKit(std::shared_ptr<KitLog> log) : log_(std::move(log)) {}
    void SetAppName(std::u16string_view name) override { log_->appName = name; }
    void SetAppUserModelId(std::u16string_view id) override { log_->appId = id; }
    void SetShortcutPolicy(ToastShortcutPolicy) override {}
    bool Initialize(int& error) override {
        ++log_->initializeCalls;
        // Set on success as well. The differing codes, 5 here and 6 in Show, let the tests tell
        // from the logged text which call failed.
        error = 5;
        return !log_->initializeFails;
    }
    // Holds for one digit only: u'0' + 5 gives u'5'.
    std::u16string ErrorText(int error) override { return u"kit error " + std::u16string(1, u'0' + error); }
    std::int64_t Show(const ToastTemplate& toast, std::unique_ptr<IToastHandler>, int& error) override {
        while (log_->hang) std::this_thread::sleep_for(5ms);
        // Tested after the hang loop, so a toast already held there can still be made to throw. It
        // also precedes the recording, so a throwing Show leaves no entry.
        if (log_->throwOnShow) throw std::runtime_error("kit failure");
        std::lock_guard lock(log_->mutex);
        // Recorded before the answer is chosen, so toasts refused through showFails are in the
        // list too.
        log_->shown.push_back(toast.firstLine + u"|" + toast.secondLine);
        error = 6;
        // The list holds at least one entry by now, so success is 1 or more and cannot be mistaken
        // for the failure value -1.
        return log_->showFails ? -1 : static_cast<std::int64_t>(log_->shown.size());
    }

private:
    std::shared_ptr<KitLog> log_;
};

// The factory keeps a share of the log and hands one to each kit it makes, so the log lives as
// long as either of them.
ToastService::KitFactory FakeKitOf(std::shared_ptr<KitLog> log) {
    return [log] { return std::make_unique<FakeKit>(log); };
}

TEST(ToastService, DisabledWritesTheNoticeAndStartsNoThread) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    testing::CapturedLines lines;
    EXPECT_FALSE(ShowToastIfEnabled(service, false, u"t", u"m", {}));
    EXPECT_FALSE(ShowToastIfEnabled(service, false, u"t", u"m", {}));
    EXPECT_FALSE(service.ThreadStarted());
    // The notice is not limited to the first call: two refused calls give two lines.
    EXPECT_EQ(lines.System(), std::vector<std::u16string>(2, base::LoadLocalizedString(base::StringId::ToastNotificationsDisabled)));
}

TEST(ToastService, ShowsInQueueOrderWithTheProgramsIdentity) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    EXPECT_TRUE(ShowToastIfEnabled(service, true, u"first", u"", {}));
    std::vector<std::jthread> callers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] { answered += service.QueueToast(u"x", u"y", {}) ? 1 : 0; });
    // Destroying the jthreads joins them, so all four answers are counted before the check. It
    // also fixes the order: "first" was answered before they started and "last" is queued after
    // they ended, so only the four in between may swap places. That makes 1 + 4 + 1 = 6 toasts.
    callers.clear();
    EXPECT_EQ(answered.load(), 4);
    EXPECT_TRUE(service.QueueToast(u"last", u"m", {}));
    const auto shown = log->Shown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.front(), u"first|");
    EXPECT_EQ(shown.back(), u"last|m");
    EXPECT_EQ(log->appName, u"Vantrel");
    EXPECT_EQ(log->appId, u"Vantrel.Core");
}

TEST(ToastService, AStoppedCallerGivesUpButItsToastIsShown) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    log->hang = true;
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(service.QueueToast(u"t", u"m", stop.get_token()));
    // Lies between the stop at about 100 ms and the service's own limit of 2 s, so passing shows
    // that the stop freed the caller.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    // Giving up does not withdraw the toast; once the kit moves again it must still appear.
    log->hang = false;
    EXPECT_TRUE(vn::testing::Eventually([&] { return log->Shown().size() == 1; }));
}

TEST(ToastService, AHungKitFreesACallerWithoutAStopTokenAfterTwoSeconds) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    log->hang = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(service.QueueToast(u"t", u"m", {}));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Leaves 100 ms of slack below the 2 s limit, while the upper bound allows for a slow machine.
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 4s);
    // The toast thread is still inside Show; without this it would never leave the loop.
    log->hang = false;
}

TEST(ToastService, TheMainThreadDoesNotWait) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    log->hang = true;
    SetToastMainThread(std::this_thread::get_id());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(service.QueueToast(u"t", u"m", {}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The setting belongs to no service object and would outlast this test, so it goes back to the
    // id that stands for no thread.
    SetToastMainThread({});
    log->hang = false;
    EXPECT_TRUE(vn::testing::Eventually([&] { return log->Shown().size() == 1; }));
}

TEST(ToastService, AKitThatCannotInitialiseIsLoggedOnce) {
    auto log = std::make_shared<KitLog>();
    log->initializeFails = true;
    ToastService service(FakeKitOf(log));
    testing::CapturedLines lines;
    EXPECT_FALSE(service.QueueToast(u"a", u"b", {}));
    EXPECT_FALSE(service.QueueToast(u"c", u"d", {}));
    // The failure is remembered: the second toast is refused without another Initialize and
    // without a second line.
    EXPECT_EQ(log->initializeCalls.load(), 1);
    EXPECT_TRUE(log->Shown().empty());
    EXPECT_EQ(lines.System(),
              std::vector<std::u16string>{u"ShellShowToast: could not initialize Windows toast notifications: kit error 5"});
}

TEST(ToastService, AFailedShowIsLoggedPerToast) {
    auto log = std::make_shared<KitLog>();
    log->showFails = true;
    ToastService service(FakeKitOf(log));
    testing::CapturedLines lines;
    EXPECT_FALSE(service.QueueToast(u"a", u"b", {}));
    EXPECT_FALSE(service.QueueToast(u"a", u"b", {}));
    EXPECT_EQ(lines.System(),
              std::vector<std::u16string>(2, u"ShellShowToast: could not show a toast notification: kit error 6"));
}

TEST(ToastService, AThreadThatCannotStartAnswersFalse) {
    auto log = std::make_shared<KitLog>();
    // The second argument stands in for starting a thread. It drops the function it is given and
    // reports failure, so no kit is ever used.
    ToastService service(FakeKitOf(log), [](std::function<void()>) { return false; });
    testing::CapturedLines lines;
    EXPECT_FALSE(service.QueueToast(u"a", u"b", {}));
    EXPECT_FALSE(service.ThreadStarted());
    ASSERT_EQ(lines.System().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines.System()[0].rfind(u"ShellShowToast: could not initialize", 0), 0u);
}

TEST(ToastService, TheFallbackStandsInForAKitThatCannotInitialiseOrShow) {
    const std::u16string toastFailed = u"ShellShowToast: could not show a toast notification: kit error 6";
    const struct {
        const char* name;
        bool initializeFails, showFails;
        // A kit that failed to initialise is not tried again, so two toasts give one line. A kit
        // that fails to show is tried for each toast, so they give two.
        std::vector<std::u16string> lines;
    } kRows[] = {
        {"initialise fails", true, false, {u"ShellShowToast: could not initialize Windows toast notifications: kit error 5"}},
        {"show fails", false, true, std::vector<std::u16string>(2, toastFailed)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        auto toastLog = std::make_shared<KitLog>();
        auto balloonLog = std::make_shared<KitLog>();
        toastLog->initializeFails = row.initializeFails;
        toastLog->showFails = row.showFails;
        ToastService service(FakeKitOf(toastLog), FakeKitOf(balloonLog));
        testing::CapturedLines lines;
        EXPECT_TRUE(service.QueueToast(u"a", u"b", {}));
        EXPECT_TRUE(service.QueueToast(u"c", u"d", {}));
        // Whichever way the first kit fails, the fallback gets both toasts in order, and the
        // callers are answered true.
        EXPECT_EQ(balloonLog->Shown(), (std::vector<std::u16string>{u"a|b", u"c|d"}));
        EXPECT_EQ(toastLog->initializeCalls.load(), 1);
        EXPECT_EQ(lines.System(), row.lines);
    }
}

TEST(ToastService, AFallbackThatFailsTooAnswersFalse) {
    auto toastLog = std::make_shared<KitLog>();
    auto balloonLog = std::make_shared<KitLog>();
    toastLog->showFails = true;
    balloonLog->showFails = true;
    ToastService service(FakeKitOf(toastLog), FakeKitOf(balloonLog));
    testing::CapturedLines lines;
    EXPECT_FALSE(service.QueueToast(u"a", u"b", {}));
    // One toast, two lines: each of the two kits reports its own failure.
    ASSERT_EQ(lines.System().size(), 2u);
    EXPECT_EQ(lines.System()[1], u"ShellShowToast: could not show a toast notification: kit error 6");
}

TEST(ToastService, AKitThatThrowsEndsTheThreadAndEveryWaitWithFalse) {
    auto log = std::make_shared<KitLog>();
    ToastService service(FakeKitOf(log));
    testing::CapturedLines lines;
    // Holds the first toast inside Show while the other callers queue behind it, so the throw
    // meets both kinds of waiting caller.
    log->hang = true;
    std::atomic<int> answeredTrue{0};
    std::vector<std::jthread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] { answeredTrue += service.QueueToast(u"x", u"y", {}) ? 1 : 0; });
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    // Set before the hang is lifted; the other way round, Show could get past the check and
    // succeed.
    log->throwOnShow = true;
    log->hang = false;
    callers.clear();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "answered, not freed by the 2 s limit";
    EXPECT_EQ(answeredTrue.load(), 0);
    const auto later = std::chrono::steady_clock::now();
    // Nothing is left to serve the queue, so this must be refused at once instead of waiting out
    // the 2 s.
    EXPECT_FALSE(service.QueueToast(u"later", u"m", {}));
    EXPECT_LT(std::chrono::steady_clock::now() - later, 500ms);
    EXPECT_TRUE(lines.System().empty());
}

}  // namespace
}  // namespace vn::scripting
