#pragma once
// A sink that keeps what would have been sent, call by call, with the pauses in between and without
// sleeping; every record counts as inserted unless a refusal is set. The native build's platform sink
// is one of these; tests install their own for a scope.
//
// Thread: any (one mutex).
#include <mutex>
#include <variant>
#include <vector>

#include "Input/Injection/InputSink.h"

namespace vn::input {

class RecordingInputSink final : public IInputSink {
public:
    // One Send call's records, or one pause.
    using Entry = std::variant<std::vector<InputRecord>, std::chrono::milliseconds>;

    std::uint32_t Send(std::span<const InputRecord> records) override;
    void Pause(std::chrono::milliseconds delay) override;

    std::vector<Entry> Entries() const;
    // Every record sent, calls joined.
    std::vector<InputRecord> Records() const;
    std::size_t CallCount() const;
    void Clear();
    // From now on each call reports this many fewer records inserted (not below 0), as when the system
    // blocks input into a window of higher integrity.
    void SetRefusedPerCall(std::uint32_t refused);

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint32_t refusedPerCall_ = 0;
};

}  // namespace vn::input
