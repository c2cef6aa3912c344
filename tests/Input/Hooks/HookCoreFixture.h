/*
 * Runs the real hook core without any system hook: records go in through the mouse and key
 * helpers, the verdict comes back at once, and queued events are read afterwards. The platform's
 * public fields are both the inputs a test sets and the counters it checks. Time stands still
 * unless a test moves it, so leases and timeouts do not depend on how fast the test runs.
 */
#pragma once
// A hook core over a scripted platform, a fresh event queue, key state and lease table, with helpers
// that feed it records as the procedures would and read back the queued events.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Input/ApplicationGroupIndex.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Input/Hooks/HookCore.h"
#include "Input/Injection/InjectedInputTags.h"

namespace vn::input::testing {

class ScriptedHookPlatform final : public IHookPlatform {
public:
    std::set<std::uint32_t> keysDown;
    WindowHandle foreground = fakes::FakeHandle(1);
    WindowHandle windowAtPoint = fakes::FakeHandle(2);
    std::optional<ScreenPoint> cursor = ScreenPoint{50, 60};
    bool swapped = false;
    bool trailActive = false;
    InputTime now = InputTime{} + std::chrono::hours(1);
    std::uint32_t tick = 1000;
    int stopAllPosts = 0;
    int foregroundChecks = 0;
    int reenabled = 0;
    // The arguments in call order, so a test can check the sequence as well as the number of
    // posts.
    std::vector<int> typingPosts;

    bool IsKeyDown(std::uint32_t key) const override { return keysDown.count(key) != 0; }
    WindowHandle WindowFromPoint(ScreenPoint) const override { return windowAtPoint; }
    WindowHandle ForegroundWindow() const override { return foreground; }
    std::optional<ScreenPoint> CursorPosition() const override { return cursor; }
    bool MouseButtonsSwapped() const override { return swapped; }
    bool BuiltInTrailActive() const override { return trailActive; }
    InputTime Now() const override { return now; }
    std::uint32_t TickCount() const override { return tick; }
    void PostStopAll() override { ++stopAllPosts; }
    void PostTypingGuard(int which) override { typingPosts.push_back(which); }
    void PostForegroundCheck() override { ++foregroundChecks; }
    void OnNextGestureReenabled() override { ++reenabled; }
};

// Order of declaration matters: the core is built from the platform, queue, shared state and
// leases, so these must stand above it and are destroyed after it.
struct HookFixture {
    ScriptedHookPlatform platform;
    InputEventQueue queue;
    HookSharedState shared;
    PhysicalInputLeaseTable leases;
    fakes::FakeWindowFacts windows;
    // The publication carries only a raw pointer to the index; this member keeps it alive for as
    // long as the core may use it.
    std::shared_ptr<const ApplicationGroupIndex> index;
    HookCore core{platform, queue, shared, leases};

    // Published as the manager would: the global group only, right button draws.
    HookFixture() {
        index = ApplicationGroupIndex::Build(fakes::Snapshot({fakes::GlobalGroup()}), [] {}, false, windows);
        HookPublication publication;
        publication.index = index.get();
        core.Publish(publication);
        // Tests about another program's injected keys clear this trust with two null handles
        // first.
        core.SetForegroundTrust(platform.foreground, platform.foreground);
    }

    // Starts from what is published now, so the index and earlier changes survive and the callback
    // sets only what differs.
    void Publish(const std::function<void(HookPublication&)>& change) {
        HookPublication publication = core.Published();
        change(publication);
        core.Publish(publication);
    }

    HookVerdict Mouse(std::uint32_t message, ScreenPoint point = {10, 20}, std::uint32_t mouseData = 0,
                      std::uint32_t flags = 0, std::uint64_t extra = 0) {
        return core.OnMouse({message, point, mouseData, flags, 0, extra});
    }
    HookVerdict Key(std::uint32_t vk, bool release, std::uint32_t flags = 0, std::uint64_t extra = 0,
                    std::uint32_t time = 0) {
        // A release is stated twice, by the message and by the up flag, and both are set together
        // so that a record never contradicts itself.
        return core.OnKeyboard({release ? kWmKeyUp : kWmKeyDown, vk, 0, flags | (release ? kKeyHookUp : 0u), time, extra});
    }
    HookVerdict OwnKey(std::uint32_t vk, bool release) {
        return Key(vk, release, kKeyHookInjected, kOwnInputTag);
    }

    std::vector<InputEvent> Drain() {
        std::vector<InputEvent> events;
        // Held for the whole loop, which ends when Pop returns nothing.
        auto lock = queue.Acquire();
        while (auto event = queue.Pop(lock)) events.push_back(std::move(*event));
        return events;
    }
    // The kinds (variant indexes) of the queued events, in order.
    std::vector<std::size_t> Kinds() {
        // This empties the queue too, so a test reads a batch of events either here or with Drain,
        // not both.
        std::vector<std::size_t> kinds;
        for (const auto& event : Drain()) kinds.push_back(event.payload.index());
        return kinds;
    }
    // Counted from the scripted clock in nanoseconds; a lease from the real clock would not fit
    // the time the core sees.
    void StartLease(std::int64_t ms = 60'000) {
        leases.Acquire(ms, std::chrono::duration_cast<std::chrono::nanoseconds>(platform.now.time_since_epoch()).count());
    }
};

// These follow the order of the alternatives in the event's payload variant and must change with
// it.
inline constexpr std::size_t kCaptureKey = 0, kCaptureButton = 1, kCaptureMove = 2, kCaptureWheel = 3,
                             kCaptureEnded = 4, kGlobalButton = 5, kGlobalWheel = 6, kHotkey = 9,
                             kRecordedButton = 10, kRecordedKey = 11, kRecordedWheel = 12, kRecordedMove = 13,
                             kPluginPreview = 14;

}  // namespace vn::input::testing
