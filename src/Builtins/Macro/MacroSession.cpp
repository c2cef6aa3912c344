/*
 * Holds the process-wide macro session and the pointer to the shell's recording host, and decides
 * whether a script may ask for a temporary recording. The macro text is guarded by its mutex, the
 * flags and the host pointer are atomic.
 */
#include "Builtins/Macro/MacroSession.h"

#include <utility>

namespace vn::scripting {
namespace {

NullMacroRecordingRequests g_nullRequests;
// Never null, as the setter swaps null for the null host; the getter can therefore dereference it
// unchecked.
std::atomic<IMacroRecordingRequests*> g_requests{&g_nullRequests};

}  // namespace

std::optional<std::string> TemporaryMacro::Copy() const {
    std::lock_guard lock(mutex_);
    // The returned copy is made before the lock is released.
    return text_;
}

void TemporaryMacro::Replace(std::string stepsText) {
    std::lock_guard lock(mutex_);
    text_ = std::move(stepsText);
}

bool TemporaryMacro::Clear() {
    std::lock_guard lock(mutex_);
    const bool had = text_.has_value();
    text_.reset();
    return had;
}

MacroSession& ProcessMacroSession() {
    static MacroSession session;
    return session;
}

void SetMacroRecordingRequests(IMacroRecordingRequests* host) noexcept {
    g_requests.store(host != nullptr ? host : &g_nullRequests, std::memory_order_release);
}

IMacroRecordingRequests& MacroRecordingRequests() noexcept { return *g_requests.load(std::memory_order_acquire); }

bool RequestTemporaryRecording(MacroSession& session, IMacroRecordingRequests& host) {
    if (!host.HasMainWindow()) return false;
    if (session.recordingActive.load(std::memory_order_acquire) ||
        session.confirmationPending.load(std::memory_order_acquire))
        return false;
    if (session.startRequestPosted.exchange(true, std::memory_order_acq_rel)) return false;
    // After a successful post the flag stays set, so further requests give false until it is
    // cleared elsewhere.
    if (host.PostTemporaryRecordingRequest()) return true;
    session.startRequestPosted.store(false, std::memory_order_release);
    return false;
}

}  // namespace vn::scripting
