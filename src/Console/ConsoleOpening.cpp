/*
 * Runs one console opening at a time as a loop between the host and OnStateLoaded. Open starts a
 * load through Begin, the loaded record comes back to OnStateLoaded, and that either ends the
 * opening or calls Begin again with a new password. Endings go through CompleteWaiters, which
 * releases the threads blocked in ConsoleOpenWaiter::Wait.
 */
#include "Console/ConsoleOpening.h"

#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

void ConsoleOpenWaiter::Complete(bool wasOpened) {
    {
        std::lock_guard lock(mutex);
        done = true;
        opened = wasOpened;
    }
    wake.notify_all();
}

bool ConsoleOpenWaiter::Wait(const std::function<bool()>& stopRequested, std::chrono::milliseconds poll) {
    std::unique_lock lock(mutex);
    for (;;) {
        // A finished opening wins over a stop request made at the same time. The predicate below
        // runs with the mutex held, so it must not call Complete on this waiter.
        if (done) return opened;
        if (stopRequested && stopRequested()) return false;
        wake.wait_until(lock, std::chrono::steady_clock::now() + poll);
    }
}

ConsoleStateRecord::~ConsoleStateRecord() { config::ScopedWipe wipe(openedPassword); }

ConsoleOpening::ConsoleOpening(IConsoleOpenHost& host, std::atomic<int>& wrongPasswords)
    : host_(host), wrongPasswords_(wrongPasswords) {}

void ConsoleOpening::Open(int tab, std::shared_ptr<ConsoleOpenWaiter> waiter) {
    if (host_.WindowExists()) {
        host_.BringToFront();
        if (waiter) waiter->Complete(true);
        return;
    }
    // An opening whose result never arrived would hold its waiters for ever: end it and start anew.
    if (inProgress_ && handOverLost_.exchange(false)) CompleteWaiters(false);
    if (waiter) waiters_.push_back(std::move(waiter));
    // A request that joins a running opening only adds its waiter; its tab is ignored.
    if (inProgress_) return;
    inProgress_ = true;
    requestedTab_ = tab;
    Begin({}, false);
}

void ConsoleOpening::Begin(std::u16string password, bool skipConfigCheck) {
    // Reset before the load starts: a loader that fails at once sets the flag afterwards, and the
    // mark is not erased.
    handOverLost_.store(false);
    if (!host_.BeginLoadState(std::move(password), skipConfigCheck)) CompleteWaiters(false);
}

void ConsoleOpening::CompleteWaiters(bool opened) {
    inProgress_ = false;
    std::vector<std::shared_ptr<ConsoleOpenWaiter>> waiters = std::exchange(waiters_, {});
    for (const auto& waiter : waiters) waiter->Complete(opened);
}

void ConsoleOpening::OnStateLoaded(ConsoleStateRecord& record) {
    switch (record.code) {
        case ConsoleLoadCode::Restore: {
            // Cleared before the host shows the window, so InProgress() already reads false during
            // that call.
            inProgress_ = false;
            CompleteWaiters(host_.ShowWithState(record));
            return;
        }
        case ConsoleLoadCode::ConfigLocked: {
            if (record.wrongPassword) wrongPasswords_.fetch_add(1);
            // The count includes wrong passwords from the start-up unlock: two there and one here
            // make 3, and the failure flow runs instead of another prompt.
            if (wrongPasswords_.load() < 3) {
                std::optional<std::u16string> password =
                    host_.AskPassword(record.wrongPassword, base::StringId::EnterPasswordConfigPrompt);
                if (!password) return CompleteWaiters(false);
                Begin(std::move(*password), false);
                return;
            }
            if (host_.RunConfigLoadFailure() == IConsoleOpenHost::LoadFailureChoice::Exit) return CompleteWaiters(false);
            // The check is skipped from here on; with it, a configuration that is still locked
            // would lead straight back to this case.
            Begin({}, true);
            return;
        }
        case ConsoleLoadCode::ConsoleLocked: {
            std::optional<std::u16string> password =
                host_.AskPassword(record.wrongPassword, base::StringId::EnterPasswordConsolePrompt);
            if (!password) return CompleteWaiters(false);
            // This state is reached only once the configuration check has passed or been skipped,
            // so it is not repeated. Wrong passwords here are not counted: the prompt returns
            // until one works or the user cancels.
            Begin(std::move(*password), true);
            return;
        }
        case ConsoleLoadCode::GiveUp: CompleteWaiters(false); return;
    }
    CompleteWaiters(false);  // a code beyond the table
}

}  // namespace vn::app
