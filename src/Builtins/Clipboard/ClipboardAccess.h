#pragma once
// The clipboard primitives every Clipboard builtin shares: opening with a short bounded retry under
// one process-wide lock, placing a list of formats in one go, reading one format, the registered
// rich formats, and the save and restore of a run's clipboard snapshot.
//
// Every open-to-close use of the clipboard in this process holds the clipboard lock: Wine lets two
// OpenClipboard(NULL) callers in at once, so without it two runs setting the clipboard together would
// mix their formats. The lock is tried within the same attempts as the open, so a run never waits for
// another longer than the retry allows.
//
// Thread: any (a run's own); the snapshot belongs to the run that passes it.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Builtins/Clipboard/ClipboardSystem.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

inline constexpr std::uint32_t kCfText = 1;
inline constexpr std::uint32_t kCfBitmap = 2;
inline constexpr std::uint32_t kCfDib = 8;
inline constexpr std::uint32_t kCfUnicodeText = 13;
inline constexpr std::uint32_t kCfHdrop = 15;
inline constexpr std::uint32_t kCfDibV5 = 17;

// Attempts of an open, 5 ms apart: a busy clipboard costs a builtin about 20 ms at most.
inline constexpr int kClipboardOpenAttempts = 5;
inline constexpr std::chrono::milliseconds kClipboardRetryPause{5};

// An open clipboard, closed (and the process lock released) when it goes.
class ClipboardSession {
public:
    ClipboardSession() = default;
    ClipboardSession(ClipboardSession&& other) noexcept;
    ClipboardSession& operator=(ClipboardSession&&) = delete;
    ClipboardSession(const ClipboardSession&) = delete;
    ~ClipboardSession();
    explicit operator bool() const { return system_ != nullptr; }
    IClipboardSystem& System() const { return *system_; }

private:
    friend ClipboardSession OpenClipboardWithRetry();
    ClipboardSession(IClipboardSystem& system, std::unique_lock<std::mutex> lock)
        : lock_(std::move(lock)), system_(&system) {}
    std::unique_lock<std::mutex> lock_;
    IClipboardSystem* system_ = nullptr;
};

// Up to 5 attempts, 4 pauses of 5 ms: each takes the process lock and opens the clipboard. An empty
// session when every attempt failed.
ClipboardSession OpenClipboardWithRetry();

// One format to place; the caller owns the bytes for the call.
struct ClipboardFormatData {
    std::uint32_t format = 0;
    std::span<const std::uint8_t> data;
};

// Empties the clipboard and places every entry in order; a failed entry does not stop the others.
// True when the clipboard opened and every entry was placed (an empty list just empties it).
bool SetClipboardBytes(std::span<const ClipboardFormatData> entries);

// The format's bytes up to its first NUL byte; empty when absent, unusable or the clipboard is busy.
std::vector<std::uint8_t> GetClipboardBytes(std::uint32_t format);

// The clipboard's CF_UNICODETEXT up to its first NUL unit; the session must be open.
std::u16string ReadClipboardUnicodeText(const ClipboardSession& session);

// The bytes of a text and its terminating NUL unit, as CF_UNICODETEXT holds it.
std::vector<std::uint8_t> UnicodeTextBlock(std::u16string_view text);

// Registered once per process on first use; 0 when the registration failed.
std::uint32_t RtfClipboardFormat();
std::uint32_t HtmlClipboardFormat();
std::uint32_t ExcludeFromMonitorsClipboardFormat();   // "ExcludeClipboardContentFromMonitorProcessing"
std::uint32_t CanIncludeInHistoryClipboardFormat();   // "CanIncludeInClipboardHistory"
std::uint32_t CanUploadToCloudClipboardFormat();      // "CanUploadToCloudClipboard"

// Accepts the ClipboardFormat kinds 0 to 4; otherwise fails the builtin with string 874.
bool CheckClipboardFormatArgument(std::int64_t kind, BuiltinResult& result);
// The formats that stand for a kind accepted above (a registered id may be 0: skip it).
std::vector<std::uint32_t> ClipboardFormatsOfKind(std::int64_t kind);

// Formats whose data is a graphics or metafile handle rather than a memory block: never saved, and
// never handed to a memory-block call (CF_BITMAP, CF_METAFILEPICT, CF_PALETTE, CF_ENHMETAFILE, their
// display forms, and the private GDI object range). A metafile-picture block holds a handle that dies
// with the clipboard's next change, so its bytes could not be restored either.
bool IsHandleClipboardFormat(std::uint32_t format);

using ClipboardSnapshotEntry = SavedClipboardFormat;

enum class [[nodiscard]] SnapshotOutcome : std::uint8_t { Taken, Busy, OutOfMemory };
// Replaces the snapshot with every memory-block format on the clipboard. Anything but Taken leaves the
// snapshot empty.
SnapshotOutcome SnapshotClipboard(std::vector<ClipboardSnapshotEntry>& snapshot);

// Places every entry of the snapshot, in order; true when all were placed.
bool RestoreClipboard(std::span<const ClipboardSnapshotEntry> snapshot);

}  // namespace vn::scripting
