#include <gtest/gtest.h>

#include "Input/GlobalEventDispatchAction.h"

#include <atomic>
#include <mutex>

#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

struct Runs {
    std::vector<config::TriggerContext> now;
    std::vector<config::TriggerContext> queued;
};

std::unique_ptr<GlobalEventDispatchAction> MakeAction(Runs& runs, config::GlobalEventKind kind, bool enabled,
                                                      std::uint32_t throttle = 0) {
    auto settings = std::make_shared<config::Settings>();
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
            return true;
        },
        [] { return false; });
}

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
    const InputTime t0 = InputTime{} + 1h;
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
    EXPECT_EQ(action->OnEvent(Wheel(InputTime{})), HandleResult::Handled);
    EXPECT_EQ(action->OnEvent(Button(2, false)), HandleResult::Handled);
    EXPECT_TRUE(runs.queued.empty());
    EXPECT_TRUE(runs.now.empty());
}

TEST(GlobalEventDispatchActionTest, WheelBodiesRunOnTheQueueOfTheirEnabledAxis) {
    config::Settings settings;
    for (auto& event : settings.global_events) event.enabled = event.kind == config::GlobalEventKind::WheelVertical;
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
    EXPECT_TRUE(queueRun(false, config::ActionBody{}, context));
    EXPECT_FALSE(queueRun(true, config::ActionBody{}, context)) << "no queue for the disabled axis";
    ASSERT_TRUE(testing::Eventually([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 1;
    }));
    EXPECT_EQ(ran[0].wheel_delta, -120);

    for (auto& event : settings.global_events) event.enabled = false;
    EXPECT_FALSE(GlobalEventDispatchAction::MakeWheelQueues(settings, nullptr, nullptr)) << "no queues at all";
}

}  // namespace
}  // namespace vn::input
