/*
 * Tracks script-hidden windows in two maps: places reserved before the hide, and entries recorded
 * once the notice arrives. ReserveAndHide takes a place, then Add turns it into an entry or
 * CancelReservation gives it back. Methods that change the table finish through AfterChangeLocked,
 * which refreshes the count and the timer and copies the records under the lock; the copy is saved
 * after unlocking. RestoreAfterRestart must supply a main window before a hide is accepted, and
 * ShowAllForExit ends acceptance for good.
 */
#include "App/Shell/ScriptHiddenWindows.h"

#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/OrdinalCase.h"

namespace vn::app {
namespace {

constexpr std::chrono::milliseconds kUpkeepInterval{5000};
// A window the hide has not reached yet is still visible: it is not taken for one shown by other means
// before this much time has passed.
constexpr std::uint64_t kVisibleGraceMilliseconds = 5000;
constexpr std::size_t kAdoptedLineUnits = 511;

}  // namespace

void ScriptHiddenWindows::UpdateCountLocked() {
    std::size_t count = table_.size();
    // A window in both maps takes one place: three entries and two reserved windows, one of them
    // also in the table, count as 4.
    for (const auto& [window, pending] : reserved_) count += table_.contains(window) ? 0 : 1;
    count_.store(count);
}

HideReservation ScriptHiddenWindows::ReserveAndHide(WindowHandle window, const std::function<void()>& hide) {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::NotReady) return HideReservation::NotReady;
    if (phase_ == Phase::Closed) return HideReservation::Closed;
    // A window already held needs no new place, so it can be hidden again even at the cap. The
    // check and the reservation share one lock, so two threads cannot both take the last place.
    if (!HeldLocked(window) && count_.load() >= kMaxScriptHiddenWindows) return HideReservation::Full;
    ++reserved_[window];
    UpdateCountLocked();
    // Runs under the mutex, so a show-all comes either before the reservation or after the hide,
    // never between them. The callback must not call back into this object's locking methods: the
    // mutex is not recursive.
    hide();
    return HideReservation::Reserved;
}

void ScriptHiddenWindows::CancelReservation(WindowHandle window) {
    std::lock_guard lock(mutex_);
    const auto found = reserved_.find(window);
    if (found == reserved_.end()) return;  // a show-all took it meanwhile
    // Two runs hiding the same window make the number 2; the first cancel lowers it to 1 and the
    // place stays held for the other.
    if (--found->second == 0) reserved_.erase(found);
    UpdateCountLocked();
}

ScriptHiddenWindows::Records ScriptHiddenWindows::AfterChangeLocked(bool wasEmpty) {
    UpdateCountLocked();
    if (owner_ != nullptr) {
        // Started only when the table goes from empty to filled, so later additions do not restart
        // the running interval.
        if (wasEmpty && !table_.empty()) platform_.StartTimer(owner_, MainWindowTimer::HiddenUpkeep, kUpkeepInterval);
        if (table_.empty()) platform_.KillTimer(owner_, MainWindowTimer::HiddenUpkeep);
    }
    std::vector<std::pair<std::uint64_t, config::HiddenWindowEntry>> ordered;
    for (const auto& [window, entry] : table_) ordered.push_back({entry.sequence, {HandleValue(window), entry.executablePath}});
    // The hash map has no dependable order; sorting by sequence writes the windows in the order
    // they were recorded.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Records records;
    for (auto& [sequence, record] : ordered) records.push_back(std::move(record));
    return records;
}

void ScriptHiddenWindows::Save(const Records& records) {
    if (!statePath_.empty()) platform_.SaveHiddenState(statePath_, records);
}

void ScriptHiddenWindows::Add(std::shared_ptr<HiddenWindowNotice> notice) {
    if (!notice) return;
    std::unique_lock lock(mutex_);
    const WindowHandle window = notice->window;
    // The notice uses up one reservation even if its window turns out to be gone. One without a
    // reservation, because a show-all cleared it, is still recorded while the phase is not Closed.
    if (const auto found = reserved_.find(window); found != reserved_.end() && --found->second == 0)
        reserved_.erase(found);
    // After the final show-all the notice is of a window that show-all already showed.
    if (window == nullptr || phase_ == Phase::Closed || !platform_.Exists(window)) {
        UpdateCountLocked();
        return;
    }
    const bool wasEmpty = table_.empty();
    // A window hidden twice keeps its first path and time.
    table_.try_emplace(window, Entry{std::move(notice->executablePath), platform_.TickMilliseconds(), nextSequence_++});
    const Records records = AfterChangeLocked(wasEmpty);
    lock.unlock();
    Save(records);
}

void ScriptHiddenWindows::Forget(WindowHandle window) {
    std::unique_lock lock(mutex_);
    // An unknown window leaves the table, the timer and the state file as they were.
    if (table_.erase(window) == 0) return;
    const Records records = AfterChangeLocked(false);
    lock.unlock();
    Save(records);
}

// Expects the caller's lock to be held and releases it before saving; on the early return the
// caller's guard releases it.
void ScriptHiddenWindows::ShowAllLocked(std::unique_lock<std::mutex>& lock, bool final) {
    // Set before the empty check, so exit refuses later hides even when nothing is hidden now.
    if (final) phase_ = Phase::Closed;
    if (table_.empty() && reserved_.empty()) return;
    const bool hadEntries = !table_.empty();
    // Without activation, and without waiting on a program that does not answer.
    for (const auto& [window, entry] : table_)
        if (platform_.Exists(window)) platform_.ShowAsync(window, AsyncShow::ShowNoActivate);
    for (const auto& [window, pending] : reserved_)
        if (!table_.contains(window) && platform_.Exists(window)) platform_.ShowAsync(window, AsyncShow::ShowNoActivate);
    table_.clear();
    // Notices and cancels still on their way will find no reservation; Add and CancelReservation
    // both accept that.
    reserved_.clear();
    const Records records = AfterChangeLocked(false);
    lock.unlock();
    // Reservations are never written to the file, so showing only reserved windows leaves its
    // contents current.
    if (hadEntries) Save(records);
}

void ScriptHiddenWindows::ShowAll() {
    std::unique_lock lock(mutex_);
    ShowAllLocked(lock, false);
}

void ScriptHiddenWindows::ShowAllForExit() {
    std::unique_lock lock(mutex_);
    ShowAllLocked(lock, true);
}

void ScriptHiddenWindows::Upkeep() {
    std::unique_lock lock(mutex_);
    const std::uint64_t now = platform_.TickMilliseconds();
    const std::size_t before = table_.size();
    // Dead windows go at once, visible ones only after the grace time: recorded at tick 10000, a
    // window seen visible at 14000 stays, at 15000 it goes.
    std::erase_if(table_, [&](const auto& item) {
        const auto& [window, entry] = item;
        if (!platform_.Exists(window)) return true;
        return platform_.IsVisible(window) && now - entry.recordedAt >= kVisibleGraceMilliseconds;
    });
    const bool removed = table_.size() != before;
    const Records records = AfterChangeLocked(false);
    lock.unlock();
    if (removed) Save(records);
}

void ScriptHiddenWindows::RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) {
    std::unique_lock lock(mutex_);
    owner_ = mainWindow;
    statePath_ = std::move(statePath);
    // From here on WindowHide may hide: the table can record, show and save what it hides.
    if (phase_ == Phase::NotReady && owner_ != nullptr) phase_ = Phase::Open;
    if (statePath_.empty()) return;
    const std::u16string path = statePath_;
    // The file is read without the lock, so scripts may hide windows meanwhile. That is why
    // wasEmpty and the held check are evaluated after locking again.
    lock.unlock();
    const std::vector<config::HiddenWindowEntry> listed = platform_.LoadHiddenState(path);
    if (listed.empty()) return;
    lock.lock();
    const bool wasEmpty = table_.empty();
    std::int64_t adopted = 0;
    for (const config::HiddenWindowEntry& record : listed) {
        const WindowHandle window = HandleFromValue(record.hwnd);
        // A window listed twice, or already hidden again, keeps the one entry it has.
        if (window == nullptr || HeldLocked(window) || !platform_.Exists(window) || platform_.IsVisible(window)) continue;
        std::u16string current = platform_.ProcessImagePath(window);
        // The same handle in another program's hands after the crash: not ours.
        if (current.empty() || !base::EqualsOrdinalIgnoreCase(current, record.exe_path)) continue;
        table_.emplace(window, Entry{std::move(current), platform_.TickMilliseconds(), nextSequence_++});
        ++adopted;
    }
    const Records records = AfterChangeLocked(wasEmpty);
    lock.unlock();
    if (adopted > 0) {
        base::PrintSystemLine(FormatCountLine(base::StringId::HiddenWindowsAdoptedLog, adopted,
                                              static_cast<std::int64_t>(listed.size()), kAdoptedLineUnits));
    }
    // Saved even when nothing was adopted, so records that no longer apply leave the file.
    Save(records);
}

}  // namespace vn::app
