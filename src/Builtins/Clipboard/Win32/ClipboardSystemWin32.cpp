/*
 * Carries the clipboard interface over to the Win32 calls through one object without fields. Place
 * copies bytes into a global block and gives it to the system; Read locks the system's block, lets
 * ExtentOf decide how much of it counts, and copies that out. Empty, Place, Read and NextFormat
 * need a successful Open first and a Close afterwards.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Builtins/Clipboard/ClipboardSystem.h"

namespace vn::scripting {
namespace {

// A locked global block, unlocked when it goes; Size() never reads past GlobalSize.
class LockedBlock {
public:
    // A block of size 0 is not locked; Data() then stays null, which Read reports as Absent.
    explicit LockedBlock(HANDLE handle) : handle_(handle) {
        size_ = ::GlobalSize(handle_);
        if (size_ != 0) data_ = static_cast<const std::uint8_t*>(::GlobalLock(handle_));
    }
    ~LockedBlock() {
        if (data_ != nullptr) ::GlobalUnlock(handle_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    HANDLE handle_;
    std::size_t size_ = 0;
    const std::uint8_t* data_ = nullptr;
};

// The number of leading bytes to keep, without the terminator. A global block may be larger than
// was asked for, so its size alone does not tell where a text ends.
std::size_t ExtentOf(const std::uint8_t* data, std::size_t size, ClipboardReadExtent extent) {
    switch (extent) {
        case ClipboardReadExtent::WholeBlock:
            return size;
        case ClipboardReadExtent::ToFirstNulByte: {
            const void* nul = std::memchr(data, 0, size);
            return nul == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
        }
        case ClipboardReadExtent::ToFirstNulUnit: {
            // Steps by whole units, so the adjacent zeros in 41 00 00 01 are no terminator. 41 00
            // 42 00 00 00 gives 4; without a terminator, an odd last byte is dropped.
            std::size_t at = 0;
            while (at + 1 < size && (data[at] != 0 || data[at + 1] != 0)) at += 2;
            return at;
        }
    }
    return 0;
}

class Win32Clipboard final : public IClipboardSystem {
public:
    bool Open() override { return ::OpenClipboard(nullptr) != FALSE; }
    void Close() override { ::CloseClipboard(); }
    bool Empty() override { return ::EmptyClipboard() != FALSE; }

    bool Place(std::uint32_t format, std::span<const std::uint8_t> bytes) override {
        // SetClipboardData requires a movable block.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (block == nullptr) return false;
        void* data = ::GlobalLock(block);
        if (data == nullptr) {
            ::GlobalFree(block);
            return false;
        }
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        if (::SetClipboardData(format, block) == nullptr) {
            ::GlobalFree(block);  // the clipboard did not take it
            return false;
        }
        // The block now belongs to the system and must not be freed here.
        return true;
    }

    ClipboardReadOutcome Read(std::uint32_t format, ClipboardReadExtent extent,
                              std::vector<std::uint8_t>& bytes) override {
        bytes.clear();
        // The handle stays the clipboard's: it is locked and copied from, never freed.
        HANDLE handle = ::GetClipboardData(format);
        if (handle == nullptr) return ClipboardReadOutcome::Absent;
        const LockedBlock block(handle);
        if (block.Data() == nullptr) return ClipboardReadOutcome::Absent;
        const std::size_t size = ExtentOf(block.Data(), block.Size(), extent);
        try {
            bytes.assign(block.Data(), block.Data() + size);
        } catch (const std::bad_alloc&) {
            bytes = {};
            return ClipboardReadOutcome::OutOfMemory;
        }
        return ClipboardReadOutcome::Read;
    }

    // Format 0 starts the enumeration; a result of 0 ends it.
    std::uint32_t NextFormat(std::uint32_t format) override { return ::EnumClipboardFormats(format); }
    bool IsFormatAvailable(std::uint32_t format) override { return ::IsClipboardFormatAvailable(format) != FALSE; }
    std::uint32_t SequenceNumber() override { return ::GetClipboardSequenceNumber(); }

    std::uint32_t RegisterFormat(std::u16string_view name) override {
        // The copy supplies the terminating zero, which a view need not have.
        const std::wstring wide(name.begin(), name.end());
        return ::RegisterClipboardFormatW(wide.c_str());
    }
};

}  // namespace

IClipboardSystem& PlatformClipboardSystem() {
    static Win32Clipboard clipboard;
    return clipboard;
}

}  // namespace vn::scripting
