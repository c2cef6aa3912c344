#pragma once
// A clipboard held in memory, behaving as the system's does for the calls of IClipboardSystem: the
// native build's platform clipboard, and the stand-in tests install to stage what the system does too
// rarely to test for real (a holder that keeps it open, a block that cannot be allocated, a format the
// system refuses). Like Wine it lets two openers in at once, so the process lock above it is what keeps
// runs apart; it counts the openers at once so a test can see that.
//
// Format placement order is kept and listed back in that order. Registered names share one process-wide
// table, as the system's atom table does, so ids stay valid across stand-ins.
//
// Thread: any; one mutex guards everything.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Builtins/Clipboard/ClipboardSystem.h"

namespace vn::scripting {

class InMemoryClipboard final : public IClipboardSystem {
public:
    bool Open() override;
    void Close() override;
    bool Empty() override;
    bool Place(std::uint32_t format, std::span<const std::uint8_t> bytes) override;
    ClipboardReadOutcome Read(std::uint32_t format, ClipboardReadExtent extent,
                              std::vector<std::uint8_t>& bytes) override;
    std::uint32_t NextFormat(std::uint32_t format) override;
    bool IsFormatAvailable(std::uint32_t format) override;
    std::uint32_t SequenceNumber() override;
    std::uint32_t RegisterFormat(std::u16string_view name) override;

    // Fault points.
    void FailNextOpens(int count);                 // the next count opens fail
    void SetHeldByOther(bool held);                // every open fails while set
    void RefusePlacing(std::uint32_t format);      // Place of that format fails
    void FailReadingWithOutOfMemory(std::uint32_t format);
    // Lists a format whose data is not a memory block (as a bitmap handle is): reads give Absent.
    void PutHandleFormat(std::uint32_t format);
    // Changes the contents as another program would, without opening (moves the sequence number).
    void ReplaceFromOutside(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> formats);

    // What tests look at.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Contents() const;
    std::vector<std::uint32_t> FormatsRead() const;  // every format handed to Read, in order
    int OpenCalls() const;
    int MostOpenAtOnce() const;
    bool IsOpen() const;

private:
    struct Entry {
        std::uint32_t format = 0;
        std::vector<std::uint8_t> bytes;
        bool handle = false;
    };
    Entry* Find(std::uint32_t format);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint32_t sequence_ = 0;
    int open_ = 0;
    int mostOpen_ = 0;
    int openCalls_ = 0;
    int failOpens_ = 0;
    bool heldByOther_ = false;
    std::set<std::uint32_t> refused_;
    std::set<std::uint32_t> outOfMemory_;
    std::vector<std::uint32_t> formatsRead_;
};

}  // namespace vn::scripting
