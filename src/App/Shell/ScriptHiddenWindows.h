#pragma once
// Windows that scripts hid outright (WindowHide): the table of them, shown again all at once from the
// tray menu and at exit, pruned when they die or are shown by other means, and hidden_windows.dat, which
// mirrors the table so that a run after a crash can offer them back. The table also caps how many
// windows scripts may hide: a hide needs a place reserved first, counted until its notice arrives, so
// the cap holds exactly under any number of run threads.
//
// Thread: main, except ReserveAndHide, CancelReservation and Count (any thread). The table, the
// reservations and the ready/closed state are under one mutex; the state file is written outside it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Services/HiddenWindowNotice.h"
#include "App/Services/IScriptHiddenWindows.h"
#include "App/Shell/ShellWindowPlatform.h"

namespace vn::app {

inline constexpr std::size_t kMaxScriptHiddenWindows = 256;

class ScriptHiddenWindows final : public IScriptHiddenWindows {
public:
    explicit ScriptHiddenWindows(IShellWindowPlatform& platform) : platform_(platform) {}

    HideReservation ReserveAndHide(WindowHandle window, const std::function<void()>& hide) override;
    void CancelReservation(WindowHandle window) override;
    void Add(std::shared_ptr<HiddenWindowNotice> notice) override;
    void Forget(WindowHandle window) override;
    void ShowAll() override;
    void ShowAllForExit() override;
    void RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) override;
    bool HasEntries() const override { return Count() > 0; }
    void Upkeep() override;
    std::size_t Count() const noexcept override { return static_cast<std::size_t>(count_.load()); }

private:
    struct Entry {
        std::u16string executablePath;
        std::uint64_t recordedAt = 0;  // tick milliseconds
        std::uint64_t sequence = 0;    // the order of recording, for the file
    };
    enum class Phase { NotReady, Open, Closed };
    using Records = std::vector<config::HiddenWindowEntry>;

    void ShowAllLocked(std::unique_lock<std::mutex>& lock, bool final);
    void UpdateCountLocked();
    bool HeldLocked(WindowHandle window) const { return table_.contains(window) || reserved_.contains(window); }
    // After a change: the timer for the table's new size, and the records to write (outside the lock).
    Records AfterChangeLocked(bool wasEmpty);
    void Save(const Records& records);

    IShellWindowPlatform& platform_;
    mutable std::mutex mutex_;
    Phase phase_ = Phase::NotReady;
    WindowHandle owner_ = nullptr;
    std::u16string statePath_;
    std::unordered_map<WindowHandle, Entry, WindowHandleHash> table_;
    // Windows hidden by a run whose notice has not arrived yet, with how many notices are on the way.
    std::unordered_map<WindowHandle, std::uint32_t, WindowHandleHash> reserved_;
    std::uint64_t nextSequence_ = 0;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace vn::app
