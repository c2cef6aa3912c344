// Sequences of low-level hook records, as any program on the desktop can produce them (injected flags,
// foreign tags, odd messages and key codes), through the hook core under ASan and UBSan, with the
// lease, enabled state and capture mode toggled by the input too: no undefined behaviour, no crash, and
// the held-back buffer never exceeds its capacity.
// Each record takes 12 bytes: control byte, message selector, key or button, flags, 4 bytes extra
// information selector and x, y.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Input/Hooks/HookCore.h"
#include "Input/Injection/InjectedInputTags.h"

namespace {

using namespace vn::input;

class FuzzPlatform final : public IHookPlatform {
public:
    std::uint8_t keysDown = 0;
    bool IsKeyDown(std::uint32_t key) const override { return (key & 7) < (keysDown & 7); }
    WindowHandle WindowFromPoint(ScreenPoint) const override { return nullptr; }
    WindowHandle ForegroundWindow() const override { return reinterpret_cast<WindowHandle>(std::uintptr_t{16}); }
    std::optional<ScreenPoint> CursorPosition() const override { return ScreenPoint{1, 2}; }
    bool MouseButtonsSwapped() const override { return keysDown & 8; }
    bool BuiltInTrailActive() const override { return false; }
    InputTime Now() const override { return now; }
    std::uint32_t TickCount() const override { return 0; }
    void PostStopAll() override {}
    void PostTypingGuard(int) override {}
    void PostForegroundCheck() override {}
    void OnNextGestureReenabled() override {}
    InputTime now = InputTime{} + std::chrono::hours(1);
};

constexpr std::uint32_t kMouseMessages[] = {kWmMouseMove, kWmLButtonDown, kWmLButtonUp, kWmRButtonDown,
                                            kWmRButtonUp, kWmMButtonDown, kWmMButtonUp, kWmMouseWheel,
                                            kWmXButtonDown, kWmXButtonUp, kWmMouseHWheel, 0x2A3};
constexpr std::uint32_t kKeyMessages[] = {kWmKeyDown, kWmKeyUp, kWmSysKeyDown, kWmSysKeyUp};
constexpr std::uint64_t kTags[] = {0, kOwnInputTag, kCompletionMarkerTag, kCompletionAppliedMarkerTag,
                                   kReplayEndMarkerTag, kReplayedKeyTagBase | 0x13, 0x12345678};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzPlatform platform;
    static InputEventQueue queue;
    HookSharedState shared;
    PhysicalInputLeaseTable leases;
    HookCore core(platform, queue, shared, leases);
    HookPublication publication;
    publication.settings.drawKey = 0x14;
    publication.settings.stopAllKey = 0x13;
    publication.globalEnabledMask = 0x7F;
    publication.globalConsumeMask = 0x15;
    core.Publish(publication);
    core.SetTrainingActive(true);  // captures start without a configuration
    for (std::size_t at = 0; at + 12 <= size; at += 12) {
        const std::uint8_t* r = data + at;
        const std::uint8_t control = r[0];
        platform.keysDown = r[3];
        platform.now += std::chrono::milliseconds(r[1] & 0x3F);
        if (control & 0x40) leases.Acquire(control & 0x3F ? 1000 : 0, (platform.now.time_since_epoch()).count());
        if ((control & 0x30) == 0x30) core.EnabledState() = control & 3;
        if ((control & 0x0C) == 0x0C) core.SetCaptureMode(static_cast<CaptureMode>(r[2] % 3));
        const std::uint64_t tag = kTags[r[4] % std::size(kTags)];
        const ScreenPoint point{static_cast<std::int8_t>(r[8]) * 10, static_cast<std::int8_t>(r[9]) * 10};
        if (control & 0x80) {
            const std::uint32_t message = kMouseMessages[r[1] % std::size(kMouseMessages)];
            const std::uint32_t mouseData = std::uint32_t{r[5]} << 16 | r[6];
            core.OnMouse({message, point, mouseData, r[3] & 3u, 0, tag});
        } else {
            const std::uint32_t message = kKeyMessages[r[1] % std::size(kKeyMessages)];
            const bool up = message == kWmKeyUp || message == kWmSysKeyUp;
            core.OnKeyboard({message, r[2], r[7], (r[3] & 0x13u) | (up ? kKeyHookUp : 0u), r[10], tag});
        }
        if (core.Guard().HeldCount() > HookCore::kHeldKeyCapacity) std::abort();
        auto lock = queue.Acquire();
        while (queue.Pop(lock)) {
        }
    }
    return 0;
}
