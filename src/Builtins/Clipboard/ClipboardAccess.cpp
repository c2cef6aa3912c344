/*
 * Gives the builtins their access to the clipboard through whichever IClipboardSystem is current,
 * the platform's or an override. OpenClipboardWithRetry joins the process lock and the open
 * clipboard into one session, and reading, placing and snapshots all work inside such a session.
 * The session remembers the system that it opened, so the close reaches that same one even if the
 * override changes meanwhile. A snapshot is restored through the same path that places ordinary
 * formats.
 */
#include "Builtins/Clipboard/ClipboardAccess.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "Builtins/Utility/StoppableWait.h"

namespace vn::scripting {
namespace {

std::atomic<IClipboardSystem*> g_override{nullptr};

std::mutex& ClipboardLock() {
    static std::mutex lock;
    return lock;
}

void PauseBeforeRetry() {
    IWaiter& waiter = CurrentWaiter();
    // The loop goes on to the full pause even if a single wait returns early.
    const IWaiter::Clock::time_point until = waiter.Now() + kClipboardRetryPause;
    while (waiter.Now() < until) waiter.WaitUntil(until, {});
}

// A registered format id, asked for once per clipboard system: the system's atom table keeps an id for
// the life of the process. A test's stand-in numbers its formats its own way, so an id it gave is never
// handed to the real clipboard, whichever of them is asked first.
struct RegisteredFormat {
    const char16_t* name;
    std::mutex mutex{};
    const IClipboardSystem* askedSystem = nullptr;
    std::uint32_t id = 0;

    // The mutex is held across the registration, so two runs asking at once register only once. A
    // failed registration's 0 is kept as well and not tried again for the same system. Only the
    // last system asked is remembered, so a change of system asks anew.
    std::uint32_t Get() {
        IClipboardSystem& system = CurrentClipboardSystem();
        std::lock_guard lock(mutex);
        if (askedSystem != &system) {
            id = system.RegisterFormat(name);
            askedSystem = &system;
        }
        return id;
    }
};

RegisteredFormat g_rtf{u"Rich Text Format"};
RegisteredFormat g_html{u"HTML Format"};
RegisteredFormat g_excludeFromMonitors{u"ExcludeClipboardContentFromMonitorProcessing"};
RegisteredFormat g_canIncludeInHistory{u"CanIncludeInClipboardHistory"};
RegisteredFormat g_canUploadToCloud{u"CanUploadToCloudClipboard"};

}  // namespace

IClipboardSystem& CurrentClipboardSystem() {
    IClipboardSystem* system = g_override.load(std::memory_order_acquire);
    return system != nullptr ? *system : PlatformClipboardSystem();
}

// Overrides nest by remembering the one before, so they must end in the reverse order of their
// creation, and the given system must outlive its override.
ScopedClipboardSystemOverride::ScopedClipboardSystemOverride(IClipboardSystem& system)
    : previous_(g_override.exchange(&system, std::memory_order_acq_rel)) {}

ScopedClipboardSystemOverride::~ScopedClipboardSystemOverride() {
    g_override.store(previous_, std::memory_order_release);
}

// The source is left without a system, so only the new session closes the clipboard.
ClipboardSession::ClipboardSession(ClipboardSession&& other) noexcept
    : lock_(std::move(other.lock_)), system_(std::exchange(other.system_, nullptr)) {}

ClipboardSession::~ClipboardSession() {
    // Runs before the members are destroyed, so the clipboard is closed while the lock is still
    // held and no other run gets in between.
    if (system_ != nullptr) system_->Close();
}

ClipboardSession OpenClipboardWithRetry() {
    IClipboardSystem& system = CurrentClipboardSystem();
    for (int attempt = 1;; ++attempt) {
        // A thread that holds a session must not open another: a std::mutex may not be tried again
        // by the thread that owns it.
        std::unique_lock lock(ClipboardLock(), std::try_to_lock);
        if (lock.owns_lock() && system.Open()) return ClipboardSession(system, std::move(lock));
        // Tested before the pause, so the last failure returns at once: five attempts, four
        // pauses.
        if (attempt == kClipboardOpenAttempts) return {};
        // Gives the lock back before the pause, so another run can use the clipboard meanwhile.
        lock = {};
        PauseBeforeRetry();
    }
}

bool SetClipboardBytes(std::span<const ClipboardFormatData> entries) {
    const ClipboardSession session = OpenClipboardWithRetry();
    if (!session) return false;
    IClipboardSystem& system = session.System();
    // A failed emptying makes the answer false, yet the entries are still tried.
    bool all = system.Empty();
    for (const ClipboardFormatData& entry : entries) {
        if (!system.Place(entry.format, entry.data)) all = false;
    }
    return all;
}

std::vector<std::uint8_t> GetClipboardBytes(std::uint32_t format) {
    std::vector<std::uint8_t> bytes;
    // 0 is what a failed registration leaves as an id, and handle formats have no bytes to read;
    // both are answered without opening the clipboard.
    if (format == 0 || IsHandleClipboardFormat(format)) return bytes;
    const ClipboardSession session = OpenClipboardWithRetry();
    if (!session) return bytes;
    if (session.System().Read(format, ClipboardReadExtent::ToFirstNulByte, bytes) != ClipboardReadOutcome::Read)
        bytes.clear();
    // A failed read may have left part of its data, which the clear above removes.
    return bytes;
}

std::u16string ReadClipboardUnicodeText(const ClipboardSession& session) {
    std::vector<std::uint8_t> bytes;
    if (session.System().Read(kCfUnicodeText, ClipboardReadExtent::ToFirstNulUnit, bytes) !=
        ClipboardReadOutcome::Read)
        return {};
    // Whole units only: 5 bytes give 2 units and the odd byte is dropped.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

std::vector<std::uint8_t> UnicodeTextBlock(std::u16string_view text) {
    // The extra unit stays zero and is the terminator: "ab" gives 6 bytes, an empty text 2.
    std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

std::uint32_t RtfClipboardFormat() { return g_rtf.Get(); }
std::uint32_t HtmlClipboardFormat() { return g_html.Get(); }
std::uint32_t ExcludeFromMonitorsClipboardFormat() { return g_excludeFromMonitors.Get(); }
std::uint32_t CanIncludeInHistoryClipboardFormat() { return g_canIncludeInHistory.Get(); }
std::uint32_t CanUploadToCloudClipboardFormat() { return g_canUploadToCloud.Get(); }

bool CheckClipboardFormatArgument(std::int64_t kind, BuiltinResult& result) {
    // Compared as unsigned, so a negative kind is refused with the values above 4.
    if (static_cast<std::uint64_t>(kind) <= 4) return true;
    return result.Fail(base::StringId::ClipboardFormatInvalid);
}

std::vector<std::uint32_t> ClipboardFormatsOfKind(std::int64_t kind) {
    switch (kind) {
        case 0: return {kCfUnicodeText, kCfText};
        // The first of these is a handle format, for which GetClipboardBytes answers empty; only
        // the two DIB formats can give bytes.
        case 1: return {kCfBitmap, kCfDib, kCfDibV5};
        case 2: return {HtmlClipboardFormat()};
        case 3: return {RtfClipboardFormat()};
        case 4: return {kCfHdrop};
        default: return {};
    }
}

bool IsHandleClipboardFormat(std::uint32_t format) {
    switch (format) {
        case 2:     // CF_BITMAP
        case 3:     // CF_METAFILEPICT
        case 9:     // CF_PALETTE
        case 14:    // CF_ENHMETAFILE
        case 0x82:  // CF_DSPBITMAP
        case 0x83:  // CF_DSPMETAFILEPICT
        case 0x8E:  // CF_DSPENHMETAFILE
            return true;
        default:
            return format >= 0x0300 && format <= 0x03FF;  // CF_GDIOBJFIRST to CF_GDIOBJLAST
    }
}

SnapshotOutcome SnapshotClipboard(std::vector<ClipboardSnapshotEntry>& snapshot) {
    // Cleared before the open, so a busy clipboard does not leave an earlier snapshot behind.
    snapshot.clear();
    const ClipboardSession session = OpenClipboardWithRetry();
    if (!session) return SnapshotOutcome::Busy;
    IClipboardSystem& system = session.System();
    try {
        // 0 both starts the enumeration and ends it.
        for (std::uint32_t format = system.NextFormat(0); format != 0; format = system.NextFormat(format)) {
            if (IsHandleClipboardFormat(format)) continue;
            ClipboardSnapshotEntry entry;
            entry.format = format;
            switch (system.Read(format, ClipboardReadExtent::WholeBlock, entry.data)) {
                case ClipboardReadOutcome::Read:
                    snapshot.push_back(std::move(entry));
                    break;
                // A format that is listed but gives no data is skipped, and the snapshot still
                // counts as taken.
                case ClipboardReadOutcome::Absent:
                    break;
                case ClipboardReadOutcome::OutOfMemory:
                    snapshot.clear();
                    return SnapshotOutcome::OutOfMemory;
            }
        }
    } catch (const std::bad_alloc&) {
        // A half snapshot restored later would lose the formats left out without a word.
        snapshot.clear();
        snapshot.shrink_to_fit();
        return SnapshotOutcome::OutOfMemory;
    }
    return SnapshotOutcome::Taken;
}

// An empty snapshot still empties the clipboard, so callers must tell Taken from the outcomes that
// also leave it empty. The entries only view the snapshot's bytes, which must stay unchanged until
// the call returns.
bool RestoreClipboard(std::span<const ClipboardSnapshotEntry> snapshot) {
    std::vector<ClipboardFormatData> entries;
    entries.reserve(snapshot.size());
    for (const ClipboardSnapshotEntry& entry : snapshot) entries.push_back({entry.format, entry.data});
    return SetClipboardBytes(entries);
}

}  // namespace vn::scripting
