// The capture's chords, wheel triggers and taps: what another button, a key or the wheel does while the
// draw button is held, and what a click of the draw button without movement does.
#include <bit>

#include "Base/Text/Utf.h"
#include "Input/Gestures/GestureCaptureAction.h"
#include "Settings/ModifierVirtualKeys.h"

namespace vn::input {
namespace {

// One notch of a standard wheel in Windows units (WHEEL_DELTA). Finer wheels send smaller deltas,
// which WheelTicks adds up until they reach this amount.
constexpr std::int32_t kWheelTick = 120;

// The mouse-button modifier bits and their buttons.
constexpr struct {
    config::ModifierBits bit;
    config::ButtonNumber button;
} kButtonBits[] = {{config::kModifierMouseLeft, 0}, {config::kModifierMouseRight, 1}, {config::kModifierMouseMiddle, 2},
                   {config::kModifierMouseX1, 3},   {config::kModifierMouseX2, 4}};

}  // namespace

// Turns a hit into everything a run needs except its trigger context, which the caller fills in
// afterwards. An empty hit gives a default request. The action body, the before and after scripts,
// the time-out and the modifier word all come from the hit and the settings.
RunRequest GestureCaptureAction::BuildRunRequest(const TriggerHit& hit) const {
    RunRequest request;
    if (!hit) return request;
    request.body = hit.action->body;
    const config::ActionBody* before = nullptr;
    const config::ActionBody* after = nullptr;
    // The global group takes the global scripts directly, while another group's own script
    // settings are resolved against the global ones. A hit without a group runs with neither
    // script.
    if (hit.group && hit.group->is_global) {
        before = RunnableActionBody(settings_->global_before_action);
        after = RunnableActionBody(settings_->global_after_action);
    } else if (hit.group) {
        before = config::ResolveGroupScriptBody(hit.group->before, settings_->global_before_action);
        after = config::ResolveGroupScriptBody(hit.group->after, settings_->global_after_action);
    }
    // The scripts are copied into the request, so it keeps no pointer to them while it waits in
    // the queue.
    if (before) request.before = *before;
    if (after) request.after = *after;
    request.timeoutMs = settings_->general.before_after_action_timeout_ms;
    request.modifierWord = TriggerModifierWord(hit.trigger);
    return request;
}

// The constructor creates the queue only when a chord, wheel or tap sequence is possible under the
// settings; without a queue the request is dropped.
void GestureCaptureAction::QueueRun(RunRequest request) {
    if (queue_) (void)queue_->Enqueue(std::move(request));
}

// Marks the hold as used by a chord or wheel action. From here on moves are ignored, the cancel
// time-out no longer applies and the release recognises no gesture. The hint and the trail are
// closed at this point instead of at the release.
void GestureCaptureAction::ConsumeStroke() {
    stroke_.consumed = true;
    // An earlier tap with its own action must run before the chord does. A tap without one stays
    // armed and is handed back when EndStroke flushes it at the release.
    if (tap_.armed && tap_.singlePress) FlushPendingTap();
    HideStrokeHint();
    stroke_.lastMatch = {};
    stroke_.shownAction = nullptr;
    // trailBegun stays set after this, so the other places that end a trail test `consumed` first;
    // otherwise the renderer would get EndTrail twice for one stroke.
    if (stroke_.trailBegun && stroke_.renderer) {
        stroke_.renderer->ClearTrail();
        stroke_.renderer->EndTrail(true);
    }
    if (settings_->general.activate_window_below_mouse_on_match && stroke_.window && services_.focusRootWindow)
        services_.focusRootWindow(stroke_.window);
}

// Runs the action bound to a key pressed while the draw button is held. Returns true only when an
// action was found and passed to the queue, and OnStrokeKey then skips its hint update. Key-ups,
// auto-repeats and modifier keys do not start a chord.
bool GestureCaptureAction::KeyChord(const CaptureKeyEvent& key) {
    if (key.isUp || key.isRepeat || IsModifierVirtualKey(key.virtualKey) || !keyChordsExist_ || Training()) return false;
    // Once a trail has begun the hold counts as a gesture and starts no chord. After a first chord
    // or wheel action has consumed the stroke, more chords may follow in the same hold.
    if (stroke_.trailBegun && !stroke_.consumed) return false;
    if (!index_ || !stroke_.group) return false;
    // The partner is a key, so the partner button stays 0; ButtonChord does the reverse and leaves
    // the key at 0.
    const ChordKey chord{stroke_.button, 0, key.virtualKey, false, stroke_.currentModifiers};
    const TriggerHit hit = LookupChordAction(*index_, *stroke_.group, stroke_.window, chord, Profile());
    if (!hit) return false;
    if (!stroke_.consumed) ConsumeStroke();
    RunRequest request = BuildRunRequest(hit);
    request.context.kind = config::TriggerKind::Hotkey;
    request.context.hotkey_virtual_key = key.virtualKey;
    // currentModifiers can also carry mouse and wheel bits, so the action is told only about the
    // keyboard ones.
    request.context.hotkey_modifiers = stroke_.currentModifiers & config::kKeyboardModifiers;
    request.context.hotkey_window = stroke_.window;
    request.context.hotkey_held_button = stroke_.button;
    request.context.has_hotkey_held_button = true;
    request.context.action_name = base::Utf8ToUtf16(hit.action->name);
    if (hit.group) request.context.application_group_name = base::Utf8ToUtf16(hit.group->name);
    QueueRun(std::move(request));
    return true;
}

// The counterpart of KeyChord for another mouse button pressed during the hold. When it returns
// false, OnStrokeButton counts the button as an added gesture modifier instead.
bool GestureCaptureAction::ButtonChord(const CaptureButtonEvent& button) {
    if (!buttonChordsExist_ || Training() || (stroke_.trailBegun && !stroke_.consumed)) return false;
    if (!index_ || !stroke_.group) return false;
    const ChordKey chord{stroke_.button, button.button, 0, false, stroke_.currentModifiers};
    const TriggerHit hit = LookupChordAction(*index_, *stroke_.group, stroke_.window, chord, Profile());
    if (!hit) return false;
    RunChordAction(hit, button.button, false, button.point);
    return true;
}

// Queues a chord action, with the partner as the pressed button and the draw button as the held
// one. With `focusFirst` the window is only brought forward, because ChordBefore calls this at the
// release, when the stroke ends anyway. Otherwise the first chord consumes the stroke, and
// ConsumeStroke does the focusing; later chords in the same hold do not focus again.
void GestureCaptureAction::RunChordAction(const TriggerHit& hit, config::ButtonNumber chordButton, bool focusFirst,
                                          ScreenPoint point) {
    if (focusFirst) {
        if (settings_->general.activate_window_below_mouse_on_match && stroke_.window && services_.focusRootWindow)
            services_.focusRootWindow(stroke_.window);
    } else if (!stroke_.consumed) {
        ConsumeStroke();
    }
    RunRequest request = BuildRunRequest(hit);
    request.context.kind = config::TriggerKind::MouseButton;
    request.context.mouse_button = chordButton;
    request.context.mouse_x = point.x;
    request.context.mouse_y = point.y;
    request.context.mouse_window = stroke_.window;
    request.context.mouse_held_button = stroke_.button;
    request.context.has_mouse_held_button = true;
    request.context.action_name = base::Utf8ToUtf16(hit.action->name);
    if (hit.group) request.context.application_group_name = base::Utf8ToUtf16(hit.group->name);
    QueueRun(std::move(request));
}

// Adds up wheel deltas per axis and fires one trigger for each full notch, keeping the remainder.
// Deltas of 50 and then 80 give 130: one tick fires and 10 stays. The caller has already filtered
// out a delta of 0.
void GestureCaptureAction::WheelTicks(const CaptureWheelEvent& wheel) {
    if (Training() || !wheelTriggersExist_) return;
    std::int32_t& value = stroke_.wheelAccumulator[wheel.isHorizontal ? 1 : 0];
    const bool positive = wheel.delta > 0;
    // A change of direction discards the remainder, so the new direction starts from nothing. With
    // 10 left over, a delta of -120 gives exactly -120 and one tick down, not -110 and none.
    if ((value > 0) != positive) value = wheel.delta;
    else value += wheel.delta;
    // The accumulator is brought back below one notch before anything fires. The value has one
    // sign, so at most one of the two counts is above zero.
    std::int32_t up = 0;
    std::int32_t down = 0;
    while (value >= kWheelTick) {
        value -= kWheelTick;
        ++up;
    }
    while (value <= -kWheelTick) {
        value += kWheelTick;
        ++down;
    }
    for (; up > 0; --up) FireWheelTick(wheel.isHorizontal, true, wheel.point);
    for (; down > 0; --down) FireWheelTick(wheel.isHorizontal, false, wheel.point);
}

// Looks up and queues the action for one notch. The stroke's own group is asked first and the
// fallback group only when it has no match. The first notch that finds an action consumes the
// stroke; a notch without one leaves it untouched, so drawing can go on.
void GestureCaptureAction::FireWheelTick(bool horizontal, bool positive, ScreenPoint point) {
    if (!index_ || !stroke_.group) return;
    const config::WheelDirection direction =
        horizontal ? (positive ? config::WheelDirection::Right : config::WheelDirection::Left)
                   : (positive ? config::WheelDirection::Up : config::WheelDirection::Down);
    const config::GestureDefinition* gesture = nullptr;
    // After consumption no more points are collected, so later notches reuse the gesture stored by
    // the first wheel action. If a chord consumed the stroke, none is stored and only triggers
    // looked up without a gesture can match.
    if (stroke_.consumed) {
        if (stroke_.wheelGesture) gesture = FindDefinition(*stroke_.wheelGesture);
    } else {
        gesture = RecognizeForWheel();
    }
    const ActiveProfile profile = Profile();
    const WheelKey key{direction, stroke_.button, stroke_.currentModifiers,
                       gesture ? std::string_view(gesture->id) : std::string_view()};
    TriggerHit hit;
    if (const ActionMatch match = FindWheelAction(*stroke_.group, key, profile.id))
        hit = {match.action, stroke_.group, match.trigger};
    else if (const config::ApplicationGroup* fallback = StrokeFallbackGroup())
        if (const ActionMatch fallbackMatch = FindWheelAction(*fallback, key, profile.id))
            hit = {fallbackMatch.action, fallback, fallbackMatch.trigger};
    if (!hit) return;
    if (!stroke_.consumed) {
        if (gesture) stroke_.wheelGesture = gesture->id;
        ConsumeStroke();
    }
    RunRequest request = BuildRunRequest(hit);
    request.context.kind = config::TriggerKind::Wheel;
    request.context.wheel_horizontal = horizontal;
    // The action sees exactly one notch whatever the event carried: a single delta of 240 queues
    // two requests with 120 each.
    request.context.wheel_delta = static_cast<std::int16_t>(positive ? kWheelTick : -kWheelTick);
    request.context.wheel_x = point.x;
    request.context.wheel_y = point.y;
    request.context.wheel_window = stroke_.window;
    request.context.wheel_held_button = stroke_.button;
    request.context.has_wheel_held_button = true;
    // The gesture's name is passed on only when the matched trigger asks for a gesture, even if
    // one was recognised.
    if (hit.trigger && !hit.trigger->wheel_gesture_id.empty() && gesture)
        request.context.wheel_gesture_name = base::Utf8ToUtf16(gesture->name);
    request.context.action_name = base::Utf8ToUtf16(hit.action->name);
    request.context.application_group_name = base::Utf8ToUtf16(hit.group->name);
    QueueRun(std::move(request));
}

// Finds the gesture drawn so far, for wheel triggers that need one. Returns null when no such
// trigger exists, no trail has begun or nothing matches.
const config::GestureDefinition* GestureCaptureAction::RecognizeForWheel() {
    if (!wheelGestureTriggersExist_ || !stroke_.trailBegun || !stroke_.group) return nullptr;
    // Built at the first notch that needs it and kept for the rest of the stroke. Gestures already
    // among the stroke's ordinary templates are left out, so they are not matched twice.
    if (!stroke_.wheelTemplatesBuilt) {
        stroke_.wheelTemplatesBuilt = true;
        std::vector<std::string> ids;
        CollectWheelGestureIds(*stroke_.group, ids);
        if (const config::ApplicationGroup* fallback = StrokeFallbackGroup()) CollectWheelGestureIds(*fallback, ids);
        // Counts the ids before the known ones are filtered out: wheelTemplates may be empty while
        // a wheel gesture is still found among the ordinary templates.
        stroke_.anyWheelGestures = !ids.empty();
        std::vector<const config::GestureDefinition*> definitions;
        for (const std::string& id : ids) {
            const bool known = std::any_of(stroke_.templates.begin(), stroke_.templates.end(),
                                           [&id](const GestureTemplate& t) { return t.id == id; });
            if (known) continue;
            if (const config::GestureDefinition* definition = FindDefinition(id)) definitions.push_back(definition);
        }
        stroke_.wheelTemplates = BuildGestureTemplates(definitions, settings_->gesture_matching);
    }
    if (!stroke_.anyWheelGestures) return nullptr;
    // Both lists compete and the higher score wins; on a tie the ordinary template stays. An
    // ordinary gesture can therefore win over a similar wheel gesture.
    std::optional<GestureMatch> best = MatchGesture(stroke_.templates, stroke_.points, settings_->gesture_matching);
    const std::optional<GestureMatch> wheelOnly =
        MatchGesture(stroke_.wheelTemplates, stroke_.points, settings_->gesture_matching);
    if (wheelOnly && (!best || wheelOnly->score > best->score)) best = wheelOnly;
    return best ? FindDefinition(best->id) : nullptr;
}

// Handles the reverse order of a chord: the other mouse button was already down when the draw
// button was pressed. EndStroke calls it at the release, before the press can count as a tap. True
// means the chord's action was queued.
bool GestureCaptureAction::ChordBefore(ScreenPoint releasePoint) {
    if (stroke_.consumed || stroke_.trailBegun || !buttonChordsExist_ || Training()) return false;
    if (!index_ || !stroke_.group) return false;
    const config::ModifierBits buttons = stroke_.pressModifiers & (config::kModifierMouseLeft | config::kModifierMouseRight |
                                                                   config::kModifierMouseMiddle | config::kModifierMouseX1 |
                                                                   config::kModifierMouseX2);
    // Exactly one other button must have been held. With only the left bit set the partner is
    // button 0; with left and middle both set the pair is ambiguous and no chord runs.
    if (std::popcount(static_cast<std::uint32_t>(buttons)) != 1) return false;
    config::ButtonNumber chordButton = 0;
    for (const auto& entry : kButtonBits)
        if (entry.bit == buttons) chordButton = entry.button;
    // The fourth field is true only here; it separates a partner held before the draw button from
    // one pressed after it.
    const ChordKey chord{stroke_.button, chordButton, 0, true, stroke_.currentModifiers};
    const TriggerHit hit = LookupChordAction(*index_, *stroke_.group, stroke_.window, chord, Profile());
    if (!hit) return false;
    // The older tap goes out first, so that its action or click is not overtaken by the chord.
    FlushPendingTap();
    RunChordAction(hit, chordButton, true, releasePoint);
    return true;
}

// Decides what a click without movement means. It completes a sequence with the armed tap if one
// is bound. Otherwise it is armed as a possible first tap, runs its own single-press action or is
// handed back as a click, in that order. Training skips sequences and actions, so the click is
// handed back.
void GestureCaptureAction::HandleTap(const CaptureButtonEvent& release, InputTime releaseTime, bool training) {
    const bool sequences = tapSequencesPossible_ && !training;
    const ActiveProfile profile = Profile();
    const config::ModifierBits keyboard = release.modifiers & config::kKeyboardModifiers;
    bool mayArm = true;
    if (tap_.armed) {
        if (tap_.runGeneration == CurrentGeneration()) {
            if (sequences && index_ && stroke_.group) {
                const SequenceKey key{tap_.button, release.button, true, keyboard};
                if (const TriggerHit hit = LookupSequenceAction(*index_, *stroke_.group, stroke_.window, key, profile)) {
                    const config::ButtonNumber first = tap_.button;
                    // Disarmed without a flush: the first tap now belongs to the sequence and must
                    // not also run or be handed back alone.
                    tap_.armed = false;
                    RunSequenceAction(hit, first, release.button, stroke_.window, release.point);
                    return;
                }
            }
            // Read before the flush. Two taps of the same button without a sequence do not arm the
            // second, so it is dealt with at once; a tap of a different button may start a
            // sequence of its own.
            mayArm = tap_.button != release.button;
            FlushPendingTap();
        } else {
            // The run generation has changed since the first tap, so a "stop all actions" came in
            // between; the old tap is dropped without running or being handed back.
            tap_.armed = false;
        }
    }
    TriggerHit single;
    if (sequences && index_ && stroke_.group)
        single = LookupSequenceAction(*index_, *stroke_.group, stroke_.window, {release.button, 0, false, keyboard}, profile);
    bool canArm = false;
    if (sequences && mayArm && stroke_.group) {
        canArm = CanStartSequence(*stroke_.group, release.button, drawButtonMask_, profile.id);
        if (!canArm)
            if (const config::ApplicationGroup* fallback = StrokeFallbackGroup())
                canArm = CanStartSequence(*fallback, release.button, drawButtonMask_, profile.id);
    }
    if (canArm) {
        // The initialisers must follow PendingTap's field order. The window is counted from the
        // release: with 300 ms, a release at 1000 waits until 1300. The single-press action is
        // stored with the tap and runs only if no sequence follows.
        tap_ = PendingTap{true,
                          release.button,
                          stroke_.startPoint,
                          release.point,
                          stroke_.window,
                          releaseTime + std::chrono::milliseconds(settings_->general.tap_sequence_window_ms),
                          CurrentGeneration(),
                          stroke_.captureSequence,
                          single};
        return;
    }
    if (single) {
        RunSequenceAction(single, release.button, release.button, stroke_.window, release.point);
        return;
    }
    if (services_.mainWindow) services_.mainWindow->HandBackTap({release.button, stroke_.startPoint, CurrentGeneration(), false});
}

// Settles the armed tap, if there is one, by running its single-press action or handing the click
// back. Callers use it when the wait is over or before newer input is passed on.
void GestureCaptureAction::FlushPendingTap() {
    if (!tap_.armed) return;
    // Copied and disarmed before any call goes out, so the tap is settled once only.
    const PendingTap tap = tap_;
    tap_.armed = false;
    if (tap.runGeneration != CurrentGeneration()) return;
    if (tap.singlePress) {
        // While tap actions are paused, a tap that has an action is dropped; it is not handed back
        // as a click either.
        if (services_.tapActionsPaused && services_.tapActionsPaused()) return;
        RunSequenceAction(tap.singlePress, tap.button, tap.button, tap.window, tap.releasePoint);
        return;
    }
    if (services_.mainWindow) services_.mainWindow->HandBackTap({tap.button, tap.pressPoint, tap.runGeneration, true});
}

// Queues the action of a tap or a tap pair: `second` is reported as the pressed button and `first`
// as the held one, and a single tap passes the same button twice. The window is a parameter
// because a flushed tap belongs to an earlier press than the one in stroke_.
void GestureCaptureAction::RunSequenceAction(const TriggerHit& hit, config::ButtonNumber first,
                                             config::ButtonNumber second, WindowHandle window, ScreenPoint point) {
    if (settings_->general.activate_window_below_mouse_on_match && window && services_.focusRootWindow)
        services_.focusRootWindow(window);
    RunRequest request = BuildRunRequest(hit);
    request.context.kind = config::TriggerKind::MouseButton;
    request.context.mouse_button = second;
    request.context.mouse_x = point.x;
    request.context.mouse_y = point.y;
    request.context.mouse_window = window;
    request.context.mouse_held_button = first;
    request.context.has_mouse_held_button = true;
    request.context.from_tap_sequence = true;
    request.context.action_name = base::Utf8ToUtf16(hit.action->name);
    if (hit.group) request.context.application_group_name = base::Utf8ToUtf16(hit.group->name);
    QueueRun(std::move(request));
}

}  // namespace vn::input
