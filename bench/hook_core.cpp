// The hook core's cost per event, which every mouse move and keystroke on the desktop waits for:
//   - HookCoreMove: a pointer move with no capture (the common case).
//   - HookCoreMoveDuringCapture: a move during a gesture capture, queued and drained.
//   - HookCoreKeyPressRelease: an ordinary key's press and release (two procedure calls), with an
//     unregistered-hotkey set published for another key.
//   - HookCoreOwnKey: the press and release of a key the program injected itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "Input/Hooks/HookCore.h"

namespace {

using namespace vn::input;

class QuietPlatform final : public IHookPlatform {
public:
    bool IsKeyDown(std::uint32_t) const override { return false; }
    WindowHandle WindowFromPoint(ScreenPoint) const override { return nullptr; }
    WindowHandle ForegroundWindow() const override { return nullptr; }
    std::optional<ScreenPoint> CursorPosition() const override { return std::nullopt; }
    bool MouseButtonsSwapped() const override { return false; }
    bool BuiltInTrailActive() const override { return false; }
    InputTime Now() const override { return InputClock::now(); }
    std::uint32_t TickCount() const override { return 0; }
    void PostStopAll() override {}
    void PostTypingGuard(int) override {}
    void PostForegroundCheck() override {}
    void OnNextGestureReenabled() override {}
};

struct Bench {
    QuietPlatform platform;
    InputEventQueue queue;
    HookSharedState shared;
    PhysicalInputLeaseTable leases;
    HookCore core{platform, queue, shared, leases};
};

void HookCoreMove(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    std::int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench->core.OnMouse({kWmMouseMove, {x++ & 1023, 300}, 0, 0, 0, 0}));
    }
}
BENCHMARK(HookCoreMove);

void HookCoreMoveDuringCapture(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    HookPublication publication;
    publication.settings.drawButtonMask = 0x2;
    bench->core.Publish(publication);
    bench->core.SetTrainingActive(true);  // captures start without a configuration
    bench->core.OnMouse({kWmRButtonDown, {0, 0}, 0, 0, 0, 0});
    std::int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench->core.OnMouse({kWmMouseMove, {++x & 1023, 300}, 0, 0, 0, 0}));
        auto lock = bench->queue.Acquire();
        benchmark::DoNotOptimize(bench->queue.Pop(lock));
    }
}
BENCHMARK(HookCoreMoveDuringCapture);

void HookCoreKeyPressRelease(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    bench->core.UnregisteredHotkeys().Publish({{'Q', 1}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench->core.OnKeyboard({kWmKeyDown, 'A', 30, 0, 0, 0}));
        benchmark::DoNotOptimize(bench->core.OnKeyboard({kWmKeyUp, 'A', 30, kKeyHookUp, 0, 0}));
    }
}
BENCHMARK(HookCoreKeyPressRelease);

void HookCoreOwnKey(benchmark::State& state) {
    auto bench = std::make_unique<Bench>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench->core.OnKeyboard({kWmKeyDown, 'A', 0, kKeyHookInjected, 0, 0x564E6731}));
        benchmark::DoNotOptimize(
            bench->core.OnKeyboard({kWmKeyUp, 'A', 0, kKeyHookInjected | kKeyHookUp, 0, 0x564E6731}));
    }
}
BENCHMARK(HookCoreOwnKey);

}  // namespace
