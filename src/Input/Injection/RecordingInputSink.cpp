/*
 * Send and Pause append to one ordered list under a mutex, and the readers walk that list afresh
 * on each call and return copies or counts, so no caller holds a reference into it.
 */
#include "Input/Injection/RecordingInputSink.h"

namespace vn::input {

std::uint32_t RecordingInputSink::Send(std::span<const InputRecord> records) {
    std::lock_guard lock(mutex_);
    // The span only borrows the caller's records, so they are copied; an empty call is stored too
    // and counts in CallCount.
    entries_.emplace_back(std::vector<InputRecord>(records.begin(), records.end()));
    const auto count = static_cast<std::uint32_t>(records.size());
    // Comparing first keeps the unsigned subtraction from wrapping: 3 records with 1 refused
    // report 2, with 5 refused 0.
    return count > refusedPerCall_ ? count - refusedPerCall_ : 0;
}

void RecordingInputSink::Pause(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    entries_.emplace_back(delay);
}

std::vector<RecordingInputSink::Entry> RecordingInputSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<InputRecord> RecordingInputSink::Records() const {
    std::lock_guard lock(mutex_);
    std::vector<InputRecord> all;
    for (const auto& entry : entries_) {
        if (const auto* call = std::get_if<std::vector<InputRecord>>(&entry)) all.insert(all.end(), call->begin(), call->end());
    }
    return all;
}

std::size_t RecordingInputSink::CallCount() const {
    std::lock_guard lock(mutex_);
    std::size_t calls = 0;
    for (const auto& entry : entries_) calls += std::holds_alternative<std::vector<InputRecord>>(entry) ? 1 : 0;
    return calls;
}

void RecordingInputSink::Clear() {
    std::lock_guard lock(mutex_);
    // The refusal setting stays in force.
    entries_.clear();
}

void RecordingInputSink::SetRefusedPerCall(std::uint32_t refused) {
    std::lock_guard lock(mutex_);
    refusedPerCall_ = refused;
}

}  // namespace vn::input
