/*
 * Routes input records through one shared sink pointer, with the platform sink standing in while
 * that pointer is null. Each scope swaps its sink in and puts the former one back, so nested
 * scopes must end in reverse order of creation.
 */
#include "Input/Injection/InputSink.h"

#include <atomic>

namespace vn::input {
namespace {

std::atomic<IInputSink*> g_installed{nullptr};

}  // namespace

IInputSink& CurrentInputSink() noexcept {
    IInputSink* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : PlatformInputSink();
}

ScopedInputSink::ScopedInputSink(IInputSink& sink) noexcept
    : previous_(g_installed.exchange(&sink, std::memory_order_acq_rel)) {}

ScopedInputSink::~ScopedInputSink() { g_installed.store(previous_, std::memory_order_release); }

std::uint32_t SendInputBatch(std::span<const InputRecord> records, std::chrono::milliseconds delay) {
    if (records.empty()) return 0;
    // Looked up once, so a paced batch stays with one sink even if another is installed between
    // its records.
    IInputSink& sink = CurrentInputSink();
    if (delay.count() <= 0) return sink.Send(records);
    std::uint32_t sent = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) sink.Pause(delay);
        sent += sink.Send(records.subspan(i, 1));
    }
    return sent;
}

void PauseInput(std::chrono::milliseconds delay) {
    if (delay.count() > 0) CurrentInputSink().Pause(delay);
}

}  // namespace vn::input
