#pragma once
// How the console opens: open requests while closed start one state load and collect waiters; the loaded
// state's code decides between showing the window, asking for the configuration's or console.toml's
// password, the configuration's load-failure flow after too many wrong passwords, and giving up.
//
// The window, the loader thread and the dialogs are the host's; this class makes the decisions.
// Thread: main, except ConsoleOpenWaiter's wait (any) and HandOverLost (the loader thread).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Base/Strings/StringId.h"
#include "Console/ConsoleState.h"

namespace vn::app {

// Lets a thread wait until the console is open (or could not be opened).
struct ConsoleOpenWaiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool opened = false;

    void Complete(bool wasOpened);
    // Waits until completed, re-checking stopRequested at least every `poll`; false when stopped.
    bool Wait(const std::function<bool()>& stopRequested,
              std::chrono::milliseconds poll = std::chrono::milliseconds(100));
};

enum class ConsoleLoadCode : std::int32_t { Restore = 0, ConfigLocked = 1, ConsoleLocked = 2, GiveUp = 3 };

// console.toml as loaded off the main thread; the password is wiped when the record goes.
struct ConsoleStateRecord {
    ConsoleLoadCode code = ConsoleLoadCode::Restore;
    // ConfigLocked: a candidate was tried and did not open the configuration; ConsoleLocked: one was given.
    bool wrongPassword = false;
    ConsoleState state;
    std::u16string openedPassword;

    ConsoleStateRecord() = default;
    ConsoleStateRecord(ConsoleStateRecord&&) = default;
    ConsoleStateRecord(const ConsoleStateRecord&) = delete;
    ConsoleStateRecord& operator=(const ConsoleStateRecord&) = delete;
    ~ConsoleStateRecord();
};

// What the opening needs of the console window and the shell.
class IConsoleOpenHost {
public:
    enum class LoadFailureChoice { Exit, Continue };

    virtual ~IConsoleOpenHost() = default;
    virtual bool WindowExists() const = 0;
    virtual void BringToFront() = 0;
    // Starts the loader thread; false when it cannot be started. The password is the host's to wipe.
    virtual bool BeginLoadState(std::u16string password, bool skipConfigCheck) = 0;
    // Takes the loaded state and password and shows the window; false when it could not be shown.
    virtual bool ShowWithState(ConsoleStateRecord& record) = 0;
    // The password dialog without owner; nothing when the user cancels.
    virtual std::optional<std::u16string> AskPassword(bool showRetryLine, base::StringId prompt) = 0;
    // The configuration's load-failure flow ("entered incorrectly too many times"); on Continue the shell
    // has applied what the flow produced.
    virtual LoadFailureChoice RunConfigLoadFailure() = 0;
};

class ConsoleOpening {
public:
    // wrongPasswords is the process-wide count shared with the start-up unlock.
    ConsoleOpening(IConsoleOpenHost& host, std::atomic<int>& wrongPasswords);

    // tab: 0 keep the saved tab, 1 System, 2 User.
    void Open(int tab, std::shared_ptr<ConsoleOpenWaiter> waiter);
    void OnStateLoaded(ConsoleStateRecord& record);
    void CompleteWaiters(bool opened);
    // The loader could not hand its result over: the next Open ends this opening and loads anew.
    void HandOverLost() { handOverLost_.store(true); }

    bool InProgress() const { return inProgress_; }
    // The tab of the request that started the opening; reset to 0.
    int TakeRequestedTab() { return std::exchange(requestedTab_, 0); }

private:
    void Begin(std::u16string password, bool skipConfigCheck);

    IConsoleOpenHost& host_;
    std::atomic<int>& wrongPasswords_;
    bool inProgress_ = false;
    int requestedTab_ = 0;
    std::vector<std::shared_ptr<ConsoleOpenWaiter>> waiters_;
    std::atomic<bool> handOverLost_{false};
};

}  // namespace vn::app
