#pragma once
// Where the program's input records go. The platform sink sends them with SendInput (Windows) or keeps
// them in a recording (the native build, which has no desktop); tests install a RecordingInputSink for
// a scope to see exactly what would be sent and which pauses came between.
//
// Thread: any. The installed sink is read atomically; a sink must outlive its installation.
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "Input/Injection/InputRecord.h"

namespace vn::input {

class IInputSink {
public:
    virtual ~IInputSink() = default;
    // Inserts the records into the input stream in one call (nothing else comes between them);
    // returns how many were inserted.
    virtual std::uint32_t Send(std::span<const InputRecord> records) = 0;
    // A pause between paced records.
    virtual void Pause(std::chrono::milliseconds delay) = 0;
};

// The sink in use: the installed one, else the platform's.
IInputSink& CurrentInputSink() noexcept;
IInputSink& PlatformInputSink() noexcept;

class ScopedInputSink {
public:
    explicit ScopedInputSink(IInputSink& sink) noexcept;
    ~ScopedInputSink();
    ScopedInputSink(const ScopedInputSink&) = delete;
    ScopedInputSink& operator=(const ScopedInputSink&) = delete;

private:
    IInputSink* previous_;
};

// With delay 0 all records in one call (nothing for an empty list); otherwise one record per call with
// a pause of the delay before every record but the first. Returns the sum of the calls' counts.
std::uint32_t SendInputBatch(std::span<const InputRecord> records, std::chrono::milliseconds delay);
inline std::uint32_t SendInputBatch(std::span<const InputRecord> records) {
    return SendInputBatch(records, std::chrono::milliseconds(0));
}
// Pauses through the current sink (a plain sleep on the platform sink).
void PauseInput(std::chrono::milliseconds delay);

}  // namespace vn::input
