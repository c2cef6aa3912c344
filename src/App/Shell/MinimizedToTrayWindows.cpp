#include "App/Shell/MinimizedToTrayWindows.h"

#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/OrdinalCase.h"

namespace vn::app {
namespace {

constexpr std::size_t kTooltipUnits = 127;  // the 128-unit tooltip buffer keeps a terminating zero
constexpr std::size_t kTitleUnits = 255;
constexpr std::chrono::milliseconds kUpkeepInterval{5000};
constexpr std::uint32_t kLeftButtonUp = 0x0202;   // WM_LBUTTONUP
constexpr std::uint32_t kRightButtonUp = 0x0205;  // WM_RBUTTONUP
constexpr int kEllipsisChars = 16;
constexpr std::size_t kRestoredLineUnits = 255;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string MakeTitleTooltip(std::u16string_view title, std::u16string_view ellipsis) {
    if (title.size() <= kTooltipUnits) return std::u16string(title);
    std::size_t kept = kTooltipUnits > ellipsis.size() ? kTooltipUnits - ellipsis.size() : 0;
    if (kept > 0 && IsHighSurrogate(title[kept - 1])) --kept;
    std::u16string tip(title.substr(0, kept));
    tip += ellipsis;
    if (tip.size() > kTooltipUnits) tip.resize(kTooltipUnits);
    return tip;
}

MinimizedToTrayWindows::~MinimizedToTrayWindows() {
    for (auto& [window, entry] : table_)
        if (entry.iconOwned) platform_.DestroyIcon(entry.icon);
}

bool MinimizedToTrayWindows::SetIcon(const Entry& entry, TrayIconChange change) {
    const std::u16string ellipsis = base::LoadLocalizedString(base::StringId::TitleEllipsis, kEllipsisChars);
    return platform_.SetTrayIcon(change, owner_, entry.iconId, entry.icon, MakeTitleTooltip(entry.title, ellipsis));
}

void MinimizedToTrayWindows::DropIcon(Entry& entry) {
    platform_.DeleteTrayIcon(owner_, entry.iconId);
    if (entry.iconOwned) platform_.DestroyIcon(entry.icon);
    entry.icon = nullptr;
    entry.iconOwned = false;
}

void MinimizedToTrayWindows::Restore(Entry& entry) {
    DropIcon(entry);
    if (!platform_.Exists(entry.window)) return;
    if (platform_.IsMinimized(entry.window)) platform_.ShowAsync(entry.window, AsyncShow::Restore);
    platform_.PlaceAndShowAsync(entry.window, entry.rectangle);
    platform_.BringToForeground(entry.window);
}

// A new entry: its icon, the table and the file first, the hide last, so that a crash in between leaves
// the window listed rather than hidden and unknown.
void MinimizedToTrayWindows::HideBehindIcon(Entry entry) {
    const WindowHandle window = entry.window;
    (void)SetIcon(entry, TrayIconChange::Add);  // a refused icon comes back with the next "TaskbarCreated"
    const bool wasEmpty = table_.empty();
    table_.emplace(window, std::move(entry));
    if (wasEmpty) platform_.StartTimer(owner_, MainWindowTimer::MinimizedUpkeep, kUpkeepInterval);
    SaveState();
    platform_.ShowAsync(window, AsyncShow::Minimize);
    platform_.ShowAsync(window, AsyncShow::Hide);
}

void MinimizedToTrayWindows::Minimize(MinimizeRequest request) {
    const auto release = [this, &request] {
        if (request.iconOwned && request.icon != nullptr) platform_.DestroyIcon(request.icon);
    };
    // Without its owner the table could give the window no icon and keep no record of it.
    if (owner_ == nullptr || request.window == nullptr || !platform_.Exists(request.window)) return release();
    const WindowHandle root = platform_.Root(request.window);
    if (root == nullptr) return release();
    if (request.title.size() > kTitleUnits) request.title.resize(kTitleUnits);
    if (const auto held = table_.find(root); held != table_.end()) {
        release();  // the entry keeps its icon and id
        held->second.title = std::move(request.title);
        held->second.rectangle = request.rectangle;
        platform_.ShowAsync(root, AsyncShow::Minimize);
        platform_.ShowAsync(root, AsyncShow::Hide);
        return;
    }
    Entry entry{root, nextIconId_++, request.icon, request.iconOwned, std::move(request.executablePath),
                std::move(request.title), request.rectangle};
    HideBehindIcon(std::move(entry));
}

void MinimizedToTrayWindows::OnIconCallback(std::uint32_t iconId, std::uint32_t mouseMessage) {
    if (mouseMessage != kLeftButtonUp && mouseMessage != kRightButtonUp) return;
    const auto found = std::find_if(table_.begin(), table_.end(),
                                    [iconId](const auto& item) { return item.second.iconId == iconId; });
    if (found == table_.end()) return;
    Restore(found->second);
    table_.erase(found);
    StopTimerWhenEmpty();
    SaveState();
}

void MinimizedToTrayWindows::RestoreAll() {
    for (auto& [window, entry] : table_) Restore(entry);
    // An empty table is already what the file says (or there is none): every exit would otherwise leave
    // an empty file beside the configuration.
    const bool hadEntries = !table_.empty();
    table_.clear();
    if (owner_ != nullptr) platform_.KillTimer(owner_, MainWindowTimer::MinimizedUpkeep);
    if (hadEntries) SaveState();
}

void MinimizedToTrayWindows::ReaddIcons() {
    if (owner_ == nullptr) return;
    for (const auto& [window, entry] : table_) {
        if (!platform_.Exists(window)) continue;
        if (!SetIcon(entry, TrayIconChange::Add)) (void)SetIcon(entry, TrayIconChange::Modify);
    }
}

void MinimizedToTrayWindows::Upkeep() {
    bool removed = false;
    for (auto it = table_.begin(); it != table_.end();) {
        if (platform_.Exists(it->first)) {
            ++it;
            continue;
        }
        DropIcon(it->second);
        it = table_.erase(it);
        removed = true;
    }
    StopTimerWhenEmpty();
    if (removed) SaveState();
}

void MinimizedToTrayWindows::StopTimerWhenEmpty() {
    if (table_.empty() && owner_ != nullptr) platform_.KillTimer(owner_, MainWindowTimer::MinimizedUpkeep);
}

void MinimizedToTrayWindows::SaveState() {
    if (statePath_.empty()) return;
    std::vector<const Entry*> ordered;
    for (const auto& [window, entry] : table_) ordered.push_back(&entry);
    // In the order the icons were added, so the file reads the same way after every save.
    std::sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) { return a->iconId < b->iconId; });
    std::vector<config::MinimizedTrayEntry> records;
    for (const Entry* entry : ordered) {
        records.push_back({HandleValue(entry->window), entry->executablePath, entry->title, entry->rectangle.left,
                           entry->rectangle.top, entry->rectangle.right, entry->rectangle.bottom});
    }
    platform_.SaveMinimizedState(statePath_, records);
}

void MinimizedToTrayWindows::RestoreAfterRestart(WindowHandle owner, std::u16string statePath) {
    owner_ = owner;
    statePath_ = std::move(statePath);
    if (statePath_.empty()) return;
    const std::vector<config::MinimizedTrayEntry> records = platform_.LoadMinimizedState(statePath_);
    if (records.empty()) return;
    std::int64_t restored = 0;
    for (const config::MinimizedTrayEntry& record : records) {
        const WindowHandle window = HandleFromValue(record.hwnd);
        // A window listed twice, or already minimized again, keeps the one entry it has.
        if (window == nullptr || table_.contains(window) || !platform_.Exists(window)) continue;
        std::u16string path = platform_.ProcessImagePath(window);
        // The same handle in another program's hands after the crash: not ours to hide.
        if (path.empty() || !base::EqualsOrdinalIgnoreCase(path, record.exe_path)) continue;
        Entry entry{window, nextIconId_++, nullptr, false, std::move(path), record.title,
                    {record.left, record.top, record.right, record.bottom}};
        if (entry.title.size() > kTitleUnits) entry.title.resize(kTitleUnits);
        entry.icon = platform_.WindowIcon(window, entry.executablePath, entry.iconOwned);
        if (entry.icon == nullptr) {
            entry.icon = platform_.ApplicationIcon();
            entry.iconOwned = false;
        }
        (void)SetIcon(entry, TrayIconChange::Add);
        table_.emplace(window, std::move(entry));
        // Also when the user showed it meanwhile: it is back behind its icon.
        platform_.ShowAsync(window, AsyncShow::Minimize);
        platform_.ShowAsync(window, AsyncShow::Hide);
        ++restored;
    }
    if (!table_.empty()) platform_.StartTimer(owner_, MainWindowTimer::MinimizedUpkeep, kUpkeepInterval);
    base::PrintSystemLine(FormatCountLine(base::StringId::TrayRestoredWindowsLog, restored,
                                          static_cast<std::int64_t>(records.size()), kRestoredLineUnits));
    SaveState();
}

}  // namespace vn::app
