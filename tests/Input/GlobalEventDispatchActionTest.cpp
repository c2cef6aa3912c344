/*
 * Drives the global event action with hand-built button and wheel events and checks which bodies
 * it asks to run. The action reports a run through one of two callbacks: button runs land in one
 * list at once, wheel runs go to a queueing callback that is also told the axis. The two lists are
 * the shared state the tests read back after sending events. Two tests leave the common builder
 * aside: one checks the real wheel queues, which run bodies asynchronously, the other checks how
 * the active profile decides whether a group's exclusion zone stops the wheel.
 */
#include <gtest/gtest.h>

#include "Input/GlobalEventDispatchAction.h"

#include <atomic>
#include <mutex>

#include "Input/ApplicationGroupIndex.h"
#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

const NullActiveProfileSource kNoProfile;

// The change count stays 0 whatever the bit is, so a test sets the bit before it sends an event
// and does not change it midway.
struct FixedProfile final : IActiveProfileSource {
    std::uint64_t bit = 0;
    std::uint64_t ChangeCount() const override { return 0; }
    std::string CopyId() const override { return {}; }
    std::uint64_t ProfileBit() const override { return bit; }
};

// The callbacks made by MakeAction hold a reference to this, so it must be declared before the
// action and outlive it.
struct Runs {
    std::vector<config::TriggerContext> now;
    std::vector<config::TriggerContext> queued;
};

// Switches on one kind of event in otherwise default settings. The tests count on the other kinds
// being off by default: a left press must run nothing when only MouseRight is enabled. The null
// index means no group or exclusion zone takes part.
std::unique_ptr<GlobalEventDispatchAction> MakeAction(Runs& runs, config::GlobalEventKind kind, bool enabled,
                                                      std::uint32_t throttle = 0) {
    auto settings = std::make_shared<config::Settings>();
    // The default settings already hold an entry per kind used here, so entries are edited in
    // place and none is added.
    for (auto& event : settings->global_events) {
        if (event.kind != kind) continue;
        event.enabled = enabled;
        event.wheel_throttle_ms = throttle;
        event.body.engine = "script";
    }
    return std::make_unique<GlobalEventDispatchAction>(
        settings, nullptr, [&runs](const config::ActionBody&, config::TriggerContext c) { runs.now.push_back(c); },
        [&runs](bool, const config::ActionBody&, config::TriggerContext c) {
            runs.queued.push_back(c);
            // True tells the action that the run was accepted by the queue.
            return true;
        },
        [] { return false; }, kNoProfile);
}

// The position {5, 6} and the window value 16 are arbitrary but distinct, so a test can see them
// arrive in the trigger context.
InputEvent Button(std::uint8_t button, bool up) {
    return {InputTime{}, GlobalButtonEvent{{button, up, {5, 6}, reinterpret_cast<WindowHandle>(16)}}};
}
InputEvent Wheel(InputTime at, bool horizontal = false) {
    return {at, GlobalWheelEvent{{horizontal, 120, {1, 2}, nullptr}}};
}

TEST(GlobalEventDispatchActionTest, ButtonEventsRunTheBodyOncePerEvent) {
    Runs runs;
    auto action = MakeAction(runs, config::GlobalEventKind::MouseRight, true);
    EXPECT_EQ(action->OnEvent(Button(1, false)), HandleResult::Handled);
    EXPECT_EQ(action->OnEvent(Button(1, true)), HandleResult::Handled);
    EXPECT_EQ(action->OnEvent(Button(0, false)), HandleResult::Handled);  // mouse_left is not enabled
    ASSERT_EQ(runs.now.size(), 2u);
    EXPECT_EQ(runs.now[0].kind, config::TriggerKind::MouseButton);
    EXPECT_EQ(runs.now[0].action_name, u"Global_Event_mouse_right");
    EXPECT_FALSE(runs.now[0].mouse_released);
    EXPECT_TRUE(runs.now[1].mouse_released);
    EXPECT_EQ(runs.now[1].mouse_x, 5);
    EXPECT_EQ(runs.now[1].mouse_window, reinterpret_cast<WindowHandle>(16));
    EXPECT_EQ(action->OnEvent({InputTime{}, CaptureMoveEvent{}}), HandleResult::NotHandled);
}

TEST(GlobalEventDispatchActionTest, WheelRunsAreThrottled) {
    Runs runs;
    auto action = MakeAction(runs, config::GlobalEventKind::WheelVertical, true, 200);
    // An hour past the clock's zero, so the first event lies far more than 200 ms from a zero time
    // and cannot be throttled against it.
    const InputTime t0 = InputTime{} + 1h;
    // With a 200 ms throttle the events at 0, 200 and 401 run. The interval counts from the last
    // run, not the last event: 200 comes 1 ms after the dropped 199 but a full interval after 0,
    // and exactly 200 is enough. 250 is only 50 after the run at 200, while 401 is 201 after it.
    for (auto offset : {0ms, 50ms, 199ms, 200ms, 250ms, 401ms}) action->OnEvent(Wheel(t0 + offset));
    ASSERT_EQ(runs.queued.size(), 3u);
    EXPECT_EQ(runs.queued[0].kind, config::TriggerKind::Wheel);
    EXPECT_EQ(runs.queued[0].wheel_delta, 120);
    EXPECT_EQ(action->OnEvent(Wheel(t0, true)), HandleResult::Handled);  // horizontal is disabled
    EXPECT_EQ(runs.queued.size(), 3u);
}

TEST(GlobalEventDispatchActionTest, DisabledEventsAreHandledAndRunNothing) {
    Runs runs;
    auto action = MakeAction(runs, config::GlobalEventKind::WheelVertical, false);
    // Handled means the event belongs to this action, not that a body ran.
    EXPECT_EQ(action->OnEvent(Wheel(InputTime{})), HandleResult::Handled);
    EXPECT_EQ(action->OnEvent(Button(2, false)), HandleResult::Handled);
    EXPECT_TRUE(runs.queued.empty());
    EXPECT_TRUE(runs.now.empty());
}

TEST(GlobalEventDispatchActionTest, WheelBodiesRunOnTheQueueOfTheirEnabledAxis) {
    config::Settings settings;
    for (auto& event : settings.global_events) event.enabled = event.kind == config::GlobalEventKind::WheelVertical;
    // The queue may run the body on another thread, so the list is guarded while the test waits
    // for it.
    std::mutex mutex;
    std::vector<config::TriggerContext> ran;
    auto queueRun = GlobalEventDispatchAction::MakeWheelQueues(
        settings,
        [&](const RunRequest& request, std::stop_token) {
            std::lock_guard lock(mutex);
            ran.push_back(request.context);
        },
        [] { return 0u; });
    ASSERT_TRUE(queueRun);
    config::TriggerContext context;
    context.wheel_delta = -120;
    // True means only that the request was queued, hence the wait below before the result is read.
    EXPECT_TRUE(queueRun(false, config::ActionBody{}, context));
    EXPECT_FALSE(queueRun(true, config::ActionBody{}, context)) << "no queue for the disabled axis";
    ASSERT_TRUE(testing::Eventually([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 1;
    }));
    // Reading without the lock is fine here: the one accepted request has already run, so nothing
    // else appends.
    EXPECT_EQ(ran[0].wheel_delta, -120);

    for (auto& event : settings.global_events) event.enabled = false;
    // The null callbacks are never called, because with both axes disabled the returned function
    // is empty.
    EXPECT_FALSE(GlobalEventDispatchAction::MakeWheelQueues(settings, nullptr, nullptr)) << "no queues at all";
}

TEST(GlobalEventDispatchActionTest, WindowZonesOfAGroupOfTheActiveProfileStopTheWheel) {
    fakes::FakeWindowFacts facts;
    // Process id 10 links the window to its image path, whose file name the group's qualifier
    // matches.
    facts.images[10] = u"C:\\Windows\\notepad.exe";
    facts.windows[fakes::FakeHandle(1)] = {u"Notepad", u"Notepad", 10};
    auto settings = std::make_shared<config::Settings>();
    settings->gesture_profiles = {{"work", "Work"}};
    config::ApplicationGroup notepad = fakes::Group(
        "notepad", {fakes::Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "notepad.exe")});
    // Ties the group to one profile, so its zone counts only while that profile's bit is the
    // active one.
    notepad.profile_ids = {"work"};
    config::ExclusionZone zone;
    zone.anchor = config::ZoneAnchor::RelativeToWindow;
    zone.right = 100;
    zone.bottom = 100;
    zone.vertical_wheel = true;
    notepad.exclusion_zones = {zone};
    settings->application_groups = {notepad, fakes::GlobalGroup()};
    for (auto& event : settings->global_events) event.enabled = event.kind == config::GlobalEventKind::WheelVertical;
    // Built once the settings are complete, because the profile bits used in the rows come from
    // this index.
    const auto index = ApplicationGroupIndex::Build(settings, nullptr, true, facts);

    const struct { const char* name; std::uint64_t bit; std::size_t runs; } kRows[] = {
        {"the group's profile is active: its zone holds the wheel", index->ProfileBit("work"), 0},
        {"no profile: the group does not apply, the global group has no zone", 0, 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new profile and action for each row, so no throttle time or cached lookup carries over
        // from the row before.
        FixedProfile profile;
        profile.bit = row.bit;
        std::size_t runs = 0;
        GlobalEventDispatchAction action(
            settings, index, [](const config::ActionBody&, config::TriggerContext) {},
            [&runs](bool, const config::ActionBody&, config::TriggerContext) { return ++runs, true; },
            [] { return false; }, profile);
        action.OnEvent({InputTime{}, GlobalWheelEvent{{false, 120, {1, 2}, fakes::FakeHandle(1)}}});
        EXPECT_EQ(runs, row.runs);
    }
}

}  // namespace
}  // namespace vn::input
