/*
 * Turns queued global button and wheel events into runs of the body that the settings attach to
 * their kind, and reports every other payload as not handled. OnEvent looks the kind up, fills a
 * trigger context and then either starts the body at once or, for the wheel, passes it to a
 * function such as the one MakeWheelQueues builds. A wheel event must first get past the window
 * zones and then the throttle, whose last run times are kept per axis. A recognised event is
 * reported as handled even when no body runs.
 */
#include "Input/GlobalEventDispatchAction.h"

#include <array>

#include "Input/ApplicationGroupIndex.h"
#include "Input/ExclusionZones.h"

namespace vn::input {
namespace {

// The hook numbers buttons 0 left, 1 right, 2 middle, 3 X1, 4 X2.
constexpr config::GlobalEventKind kKindOfButton[5] = {
    config::GlobalEventKind::MouseLeft, config::GlobalEventKind::MouseRight, config::GlobalEventKind::MouseMiddle,
    config::GlobalEventKind::MouseX1, config::GlobalEventKind::MouseX2};

// Looks at the settings alone and asks nothing about a window, so WheelInWindowZone can use it to
// skip reading a rectangle when no active window-relative zone covers this axis. An empty span
// gives false.
bool HasWindowWheelZone(std::span<const config::ExclusionZone> zones, bool horizontal) {
    for (const config::ExclusionZone& zone : zones) {
        if (zone.active && zone.anchor == config::ZoneAnchor::RelativeToWindow &&
            (horizontal ? zone.horizontal_wheel : zone.vertical_wheel))
            return true;
    }
    return false;
}

}  // namespace

GlobalEventDispatchAction::QueueWheelRun GlobalEventDispatchAction::MakeWheelQueues(
    const config::Settings& settings, DeferredRunQueue::RunAndWait run, DeferredRunQueue::GenerationSource generation) {
    // The first event of a kind decides, as in FindEvent, so a later duplicate has no effect. A
    // kind that the settings lack counts as disabled.
    const auto enabled = [&settings](config::GlobalEventKind kind) {
        for (const config::GlobalEvent& event : settings.global_events)
            if (event.kind == kind) return event.enabled;
        return false;
    };
    // std::function needs a copyable target and an array of unique_ptr is not copyable, so the
    // lambda shares the array. Every copy of the function then uses the same two slots, and the
    // queues go with the last copy.
    auto queues = std::make_shared<std::array<std::unique_ptr<DeferredRunQueue>, 2>>();
    if (enabled(config::GlobalEventKind::WheelVertical)) (*queues)[0] = std::make_unique<DeferredRunQueue>(run, generation);
    if (enabled(config::GlobalEventKind::WheelHorizontal)) (*queues)[1] = std::make_unique<DeferredRunQueue>(run, generation);
    // With both axes off the caller gets an empty function, which OnEvent tests for before it
    // calls.
    if (!(*queues)[0] && !(*queues)[1]) return nullptr;
    return [queues](bool horizontal, const config::ActionBody& body, config::TriggerContext context) {
        DeferredRunQueue* queue = (*queues)[horizontal ? 1 : 0].get();
        if (!queue) return false;
        RunRequest request;
        request.body = body;
        request.context = std::move(context);
        return queue->Enqueue(std::move(request));
    };
}

GlobalEventDispatchAction::GlobalEventDispatchAction(std::shared_ptr<const config::Settings> settings,
                                                     std::shared_ptr<const ApplicationGroupIndex> index, RunNow runNow,
                                                     QueueWheelRun queueWheelRun, std::function<bool()> trainingActive,
                                                     const IActiveProfileSource& profile)
    : settings_(std::move(settings)),
      index_(std::move(index)),
      runNow_(std::move(runNow)),
      queueWheelRun_(std::move(queueWheelRun)),
      trainingActive_(std::move(trainingActive)),
      profile_(profile) {}

// The result points into settings_, which the action co-owns, so it stays valid while the action
// lives. Null means that the settings have no event of this kind.
const config::GlobalEvent* GlobalEventDispatchAction::FindEvent(config::GlobalEventKind kind) const {
    for (const config::GlobalEvent& event : settings_->global_events)
        if (event.kind == kind) return &event;
    return nullptr;
}

// Goes from cheap to costly: the group of the window, then whether any zone could apply, and only
// then the window's rectangle. Without an index or a readable rectangle the wheel counts as
// outside, so the body may run.
bool GlobalEventDispatchAction::WheelInWindowZone(const WheelAtPoint& wheel) const {
    if (!index_) return false;
    bool drawButtons = true;
    const config::ApplicationGroup* group = index_->FindGestureGroup(
        wheel.window, !settings_->general.disable_global_action_bubbling, ThreadActiveProfile(profile_).bit, drawButtons);
    std::span<const config::ExclusionZone> groupZones;
    if (group) groupZones = group->exclusion_zones;
    const auto globalZones = index_->GlobalExclusionZones();
    if (!HasWindowWheelZone(groupZones, wheel.isHorizontal) && !HasWindowWheelZone(globalZones, wheel.isHorizontal))
        return false;
    const IWindowFactsProvider& provider = index_->Provider();
    const auto frame = ReadWindowZoneFrame(provider, wheel.window);
    if (!frame) return false;
    return ZoneBlocksWheelInWindow(groupZones, wheel.isHorizontal, wheel.point, frame->monitor, frame->window, provider) ||
           ZoneBlocksWheelInWindow(globalZones, wheel.isHorizontal, wheel.point, frame->monitor, frame->window, provider);
}

HandleResult GlobalEventDispatchAction::OnEvent(const InputEvent& event) {
    if (const auto* button = std::get_if<GlobalButtonEvent>(&event.payload)) {
        // kKindOfButton has five entries, so a higher number must be turned away before it is used
        // as an index.
        if (button->button >= 5) return HandleResult::Handled;
        const config::GlobalEventKind kind = kKindOfButton[button->button];
        const config::GlobalEvent* global = FindEvent(kind);
        if (!global || !global->enabled) return HandleResult::Handled;
        config::TriggerContext context;
        context.kind = config::TriggerKind::MouseButton;
        context.action_name = config::GlobalEventActionName(kind);
        context.mouse_button = button->button;
        // Press and release both get here and each runs the body; this flag is what tells them
        // apart.
        context.mouse_released = button->isUp;
        context.mouse_x = button->point.x;
        context.mouse_y = button->point.y;
        context.mouse_window = button->window;
        runNow_(global->body, std::move(context));
        return HandleResult::Handled;
    }
    if (const auto* wheel = std::get_if<GlobalWheelEvent>(&event.payload)) {
        const config::GlobalEventKind kind =
            wheel->isHorizontal ? config::GlobalEventKind::WheelHorizontal : config::GlobalEventKind::WheelVertical;
        const config::GlobalEvent* global = FindEvent(kind);
        if (!global || !global->enabled) return HandleResult::Handled;
        // Training lifts the zones, and an empty trainingActive_ counts as training off.
        if (!(trainingActive_ && trainingActive_()) && WheelInWindowZone(*wheel)) return HandleResult::Handled;
        if (!queueWheelRun_) return HandleResult::Handled;
        auto& lastRun = lastWheelRun_[wheel->isHorizontal ? 1 : 0];
        // Measured between the times stamped on the events, not the times they are processed. With
        // a throttle of 100 ms and events at 0, 60, 120, 180 and 240 ms, those at 0, 120 and 240
        // run: a dropped event leaves lastRun alone and so does not lengthen the wait. A throttle
        // of 0 lets every event through.
        if (global->wheel_throttle_ms != 0 && lastRun &&
            event.time - *lastRun < std::chrono::milliseconds(global->wheel_throttle_ms))
            return HandleResult::Handled;
        config::TriggerContext context;
        context.kind = config::TriggerKind::Wheel;
        context.action_name = config::GlobalEventActionName(kind);
        context.wheel_horizontal = wheel->isHorizontal;
        context.wheel_delta = wheel->delta;
        context.wheel_x = wheel->point.x;
        context.wheel_y = wheel->point.y;
        context.wheel_window = wheel->window;
        lastRun = event.time;
        queueWheelRun_(wheel->isHorizontal, global->body, std::move(context));
        return HandleResult::Handled;
    }
    return HandleResult::NotHandled;
}

}  // namespace vn::input
