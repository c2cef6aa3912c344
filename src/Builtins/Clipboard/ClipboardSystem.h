#pragma once
// The system clipboard as the Clipboard builtins use it: one thin layer of single calls. Windows talks
// to the real clipboard (global memory blocks, OpenClipboard with no owner window); the native build
// stands in with an in-memory clipboard (InMemoryClipboard) so that the handlers, the retries and the
// save/restore rules run under the sanitizers. Everything that decides (retries, the process lock,
// which formats a save keeps) lives above this layer, in ClipboardAccess.
//
// A test replaces the layer with ScopedClipboardSystemOverride.
// Thread: any; the calls between Open and Close must come from the thread that opened.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vn::scripting {

// How much of a format's memory block a read copies. Never more than the block holds.
enum class ClipboardReadExtent : std::uint8_t {
    WholeBlock,      // every byte of the block
    ToFirstNulByte,  // up to the first NUL byte (8-bit texts: RTF, CF_HTML)
    ToFirstNulUnit,  // up to the first NUL UTF-16 unit (CF_UNICODETEXT); an odd last byte is dropped
};

enum class [[nodiscard]] ClipboardReadOutcome : std::uint8_t {
    Read,
    Absent,       // no data for the format, or its data is not a memory block (size 0 or no lock)
    OutOfMemory,  // the copy could not be allocated
};

class IClipboardSystem {
public:
    virtual ~IClipboardSystem() = default;

    // OpenClipboard with no owner window; false while another holder has it open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The rest, up to NextFormat, need the clipboard open.
    virtual bool Empty() = 0;
    // Places a copy of the bytes as the format's data in a block of exactly that size; false when the
    // block could not be made or the clipboard refused it (a refused block is freed).
    virtual bool Place(std::uint32_t format, std::span<const std::uint8_t> bytes) = 0;
    virtual ClipboardReadOutcome Read(std::uint32_t format, ClipboardReadExtent extent,
                                      std::vector<std::uint8_t>& bytes) = 0;
    // EnumClipboardFormats: the format after the given one (0 starts), 0 after the last.
    virtual std::uint32_t NextFormat(std::uint32_t format) = 0;

    // These need no open clipboard.
    virtual bool IsFormatAvailable(std::uint32_t format) = 0;
    virtual std::uint32_t SequenceNumber() = 0;
    // The id of a registered format name, the same for the same name in every call; 0 on failure.
    virtual std::uint32_t RegisterFormat(std::u16string_view name) = 0;
};

// The platform's clipboard: the system's on Windows, the process's in-memory stand-in natively.
IClipboardSystem& PlatformClipboardSystem();
// A test's override, else the platform's.
IClipboardSystem& CurrentClipboardSystem();

class ScopedClipboardSystemOverride {
public:
    explicit ScopedClipboardSystemOverride(IClipboardSystem& system);
    ~ScopedClipboardSystemOverride();
    ScopedClipboardSystemOverride(const ScopedClipboardSystemOverride&) = delete;
    ScopedClipboardSystemOverride& operator=(const ScopedClipboardSystemOverride&) = delete;

private:
    IClipboardSystem* previous_;
};

}  // namespace vn::scripting
