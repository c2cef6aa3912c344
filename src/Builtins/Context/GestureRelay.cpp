/*
 * Replays a stored gesture in two steps. PlanGestureRelay checks the trigger and turns its button
 * and points into mouse records without sending anything; SendGestureRelay feeds those records to
 * the current sink in order. Since the plan is all that passes between them, a refused gesture
 * moves nothing.
 */
#include "Builtins/Context/GestureRelay.h"

#include <chrono>

#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PhysicalInputLeaseTable.h"

namespace vn::scripting {
namespace {

constexpr std::int64_t kLeaseMilliseconds = 2000;
constexpr auto kSettle = std::chrono::milliseconds(20);

}  // namespace

std::optional<GestureRelayPlan> PlanGestureRelay(const config::TriggerContext& trigger, bool buttonsSwapped,
                                                 const input::ScreenRect& virtualScreen) {
    if (trigger.kind != config::TriggerKind::Gesture || trigger.gesture_points.empty()) return std::nullopt;
    std::uint32_t button = trigger.gesture_button;
    // Mapped before the range test, which then sees the ordinary code.
    if (button == 6) button = config::kButtonRight;
    if (button > config::kButtonX2) return std::nullopt;  // the draw key has no mouse button to press
    const input::ButtonFlags flags = input::ButtonInputFlags(button, buttonsSwapped);

    GestureRelayPlan plan;
    const auto move = [&](const config::ContextPoint& p) {
        return input::MakeAbsoluteMouseMove(input::ScreenPoint{p.x, p.y}, virtualScreen);
    };
    plan.firstMove = move(trigger.gesture_points.front());
    plan.batch.reserve(trigger.gesture_points.size());
    plan.batch.push_back(input::MakeMouseRecord(flags.press, flags.mouseData));
    // Starts at 1 because firstMove covers point 0. Three points make a press and two moves,
    // exactly the three records reserved.
    for (std::size_t i = 1; i < trigger.gesture_points.size(); ++i) plan.batch.push_back(move(trigger.gesture_points[i]));
    plan.release = input::MakeMouseRecord(flags.release, flags.mouseData);
    return plan;
}

bool SendGestureRelay(const GestureRelayPlan& plan) {
    // The user's own mouse would bend the drag: the hooks swallow it while the lease lives.
    const input::ScopedPhysicalInputLease lease(kLeaseMilliseconds);
    input::IInputSink& sink = input::CurrentInputSink();
    // A failed move does not stop the replay; it only makes the result false.
    const bool moved = sink.Send({&plan.firstMove, 1}) == 1;
    sink.Pause(kSettle);
    const std::uint32_t inserted = sink.Send(plan.batch);
    sink.Pause(kSettle);
    bool released = false;
    // The press leads the batch, so with nothing inserted no button is down.
    if (inserted > 0) released = sink.Send({&plan.release, 1}) == 1;
    return moved && inserted == plan.batch.size() && released;
}

}  // namespace vn::scripting
