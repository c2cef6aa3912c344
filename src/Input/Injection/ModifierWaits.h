#pragma once
// What the keyboard and clipboard builtins ask of the keys the user holds right now: whether a key is
// down (GetAsyncKeyState's high bit), a wait until every modifier is let go, and the Shift records that
// lift a held Shift around a chord and put it back.
//
// The key state is a seam: the system's on Windows; natively no key is ever down (there is no
// keyboard), and tests install their own with ScopedKeyStateSource.
// Thread: any.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "Input/Injection/InputRecord.h"

namespace vn::input {

inline constexpr std::uint16_t kVirtualKeyLeftShift = 0xA0;   // VK_LSHIFT
inline constexpr std::uint16_t kVirtualKeyRightShift = 0xA1;  // VK_RSHIFT

class IKeyStateSource {
public:
    virtual ~IKeyStateSource() = default;
    virtual bool IsKeyDown(std::uint32_t virtualKey) const = 0;
};

const IKeyStateSource& PlatformKeyStateSource() noexcept;
const IKeyStateSource& CurrentKeyStateSource() noexcept;
inline bool IsKeyDownNow(std::uint32_t virtualKey) { return CurrentKeyStateSource().IsKeyDown(virtualKey); }

class ScopedKeyStateSource {
public:
    explicit ScopedKeyStateSource(const IKeyStateSource& source) noexcept;
    ~ScopedKeyStateSource();
    ScopedKeyStateSource(const ScopedKeyStateSource&) = delete;
    ScopedKeyStateSource& operator=(const ScopedKeyStateSource&) = delete;

private:
    const IKeyStateSource* previous_;
};

// For each Shift held (left first), a release of VK_LSHIFT / VK_RSHIFT when `release` is set and a press
// otherwise, tagged as the program's own input.
void AppendShiftInputs(std::vector<InputRecord>& records, bool leftHeld, bool rightHeld, bool release);

// The modifier wait list: Ctrl, Shift, Alt, left and right Windows keys.
bool AnyModifierDown();

using SteadyTime = std::chrono::steady_clock::time_point;
// Polls every 10 ms until no modifier is down: true at once when none is; false when the deadline is
// reached or a stop is requested first. `now` and `sleep` are the caller's clock (a test's, or the
// steady clock and a plain sleep in the short form).
bool WaitForModifiersReleased(SteadyTime deadline, const std::stop_token& stop, const std::function<SteadyTime()>& now,
                              const std::function<void(std::chrono::milliseconds)>& sleep);
bool WaitForModifiersReleased(SteadyTime deadline, const std::stop_token& stop);

}  // namespace vn::input
