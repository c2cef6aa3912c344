/*
 * Answers whether modifiers are held through a replaceable key-state source, and builds the Shift
 * records sent around a chord. The wait looks the source up again on each poll, so one installed
 * midway counts from the next poll on. Sources are held by plain pointer and each scope restores
 * the former one, so nested scopes must end in reverse order.
 */
#include "Input/Injection/ModifierWaits.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputBuilders.h"

namespace vn::input {
namespace {

std::atomic<const IKeyStateSource*> g_override{nullptr};

// The first three codes cover the left and right key alike; the Windows key has no such common
// code and needs two entries.
constexpr std::uint32_t kModifierWaitList[] = {0x11, 0x10, 0x12, 0x5B, 0x5C};  // Ctrl, Shift, Alt, LWin, RWin
constexpr std::chrono::milliseconds kModifierPollInterval{10};

}  // namespace

const IKeyStateSource& CurrentKeyStateSource() noexcept {
    const IKeyStateSource* source = g_override.load(std::memory_order_acquire);
    return source != nullptr ? *source : PlatformKeyStateSource();
}

ScopedKeyStateSource::ScopedKeyStateSource(const IKeyStateSource& source) noexcept
    : previous_(g_override.exchange(&source, std::memory_order_acq_rel)) {}

ScopedKeyStateSource::~ScopedKeyStateSource() { g_override.store(previous_, std::memory_order_release); }

void AppendShiftInputs(std::vector<InputRecord>& records, bool leftHeld, bool rightHeld, bool release) {
    if (leftHeld) records.push_back(MakeKeyRecord(kVirtualKeyLeftShift, release, kOwnInputTag));
    if (rightHeld) records.push_back(MakeKeyRecord(kVirtualKeyRightShift, release, kOwnInputTag));
}

bool AnyModifierDown() {
    const IKeyStateSource& keys = CurrentKeyStateSource();
    return std::any_of(std::begin(kModifierWaitList), std::end(kModifierWaitList),
                       [&keys](std::uint32_t key) { return keys.IsKeyDown(key); });
}

bool WaitForModifiersReleased(SteadyTime deadline, const std::stop_token& stop, const std::function<SteadyTime()>& now,
                              const std::function<void(std::chrono::milliseconds)>& sleep) {
    for (;;) {
        // Tested before the stop and the deadline, so a call made too late still returns true when
        // nothing is held.
        if (!AnyModifierDown()) return true;
        const SteadyTime at = now();
        if (stop.stop_requested() || at >= deadline) return false;
        // Rounded up because a rest below 1 ms would otherwise become a zero sleep and a busy
        // loop: with 3.2 ms left it sleeps 4 ms, with 25 ms left 10 ms.
        sleep(std::min(kModifierPollInterval,
                       std::chrono::ceil<std::chrono::milliseconds>(deadline - at)));
    }
}

bool WaitForModifiersReleased(SteadyTime deadline, const std::stop_token& stop) {
    return WaitForModifiersReleased(
        deadline, stop, [] { return std::chrono::steady_clock::now(); },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

}  // namespace vn::input
