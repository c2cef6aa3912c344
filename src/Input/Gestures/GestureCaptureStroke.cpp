/*
 * Follows one press of a draw button from its start event to its release, time-out or
 * cancellation. OnEvent routes the queued records: BeginStroke fills stroke_, moves, keys, buttons
 * and wheel turns extend it, and EndStroke decides between chord, tap and gesture. An end path
 * must read what it needs from stroke_ before ResetStroke clears it, while an armed tap and a
 * fading hint are kept outside it and outlive the stroke. The caller asks NextDeadline when to
 * wake and then calls OnDeadline, which does the delayed hint updates and ends strokes that lasted
 * too long.
 */
#include <algorithm>
#include <cmath>

#include "Base/Text/Utf.h"
#include "Input/ExclusionZones.h"
#include "Input/Gestures/GestureCaptureAction.h"
#include "Input/RunTriggeredAction.h"
#include "Settings/ModifierVirtualKeys.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;

// A button's style id with all bits set asks for shuffling.
constexpr std::uint32_t kShuffleMarker = 0xFFFFFFFFu;

// Live evaluations are throttled to one per 8 ms; a later one waits for the deadline.
constexpr auto kEvaluationInterval = 8ms;
constexpr std::int32_t kHintFadeMs = 300;
// Margin added to the end of the fade, so the final HideHint does not cut the fade short.
constexpr auto kHintHideSlack = 100ms;
// Indexed by button number, 0 to 4; callers check the range first.
constexpr std::uint32_t kButtonModifierBits[5] = {config::kModifierMouseLeft, config::kModifierMouseRight,
                                                   config::kModifierMouseMiddle, config::kModifierMouseX1,
                                                   config::kModifierMouseX2};

// A cheap test made before any window query: without an active window-anchored zone,
// PressInWindowZone need not read the window's rectangle.
bool HasWindowZone(std::span<const config::ExclusionZone> zones) {
    return std::any_of(zones.begin(), zones.end(), [](const config::ExclusionZone& zone) {
        return zone.active && zone.anchor == config::ZoneAnchor::RelativeToWindow;
    });
}

// Cuts toward zero, so 10.7 becomes 10 and -10.7 becomes -10. Points recorded from whole pixels
// come back unchanged at ordinary screen coordinates.
ScreenPoint Truncated(StrokePoint p) { return {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)}; }

// Straight-line distance, computed in double so that far-apart coordinates cannot overflow an
// integer: offsets of 3 and 4 give 5.
double DistanceFrom(ScreenPoint a, StrokePoint b) {
    const double dx = double{b.x} - a.x;
    const double dy = double{b.y} - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Picks the modifier fields that belong to the trigger's type and packs them into one word. Only
// the keyboard bits are kept. The release flag is added only for ReleaseAndRestore with at least
// one keyboard modifier, since otherwise there is nothing to release. A null trigger gives 0.
std::uint32_t TriggerModifierWord(const config::Trigger* trigger) {
    if (!trigger) return 0;
    config::ModifierBits modifiers = 0;
    config::ModifierHandling handling = config::ModifierHandling::LeaveHeld;
    switch (trigger->type) {
        case config::TriggerType::Gesture:
            modifiers = trigger->gesture_modifiers;
            handling = trigger->gesture_modifier_handling;
            break;
        case config::TriggerType::MouseSequence:
            modifiers = trigger->sequence_modifiers;
            handling = trigger->sequence_modifier_handling;
            break;
        case config::TriggerType::Wheel:
            modifiers = trigger->wheel_modifiers;
            handling = trigger->wheel_modifier_handling;
            break;
        case config::TriggerType::Chord:
            modifiers = trigger->chord_modifiers;
            handling = trigger->chord_modifier_handling;
            break;
        case config::TriggerType::Hotkey:
        case config::TriggerType::TextExpansion:
        case config::TriggerType::PluginEvent:
            return 0;
    }
    const std::uint32_t keyboard = modifiers & config::kKeyboardModifiers;
    if (handling != config::ModifierHandling::ReleaseAndRestore || keyboard == 0) return keyboard;
    return keyboard | kReleaseModifiersBit;
}

// Scans the settings once to learn which kinds of trigger exist, so that events during a stroke
// can skip lookups that could find nothing. The style chooser is seeded from the steady clock.
GestureCaptureAction::GestureCaptureAction(std::shared_ptr<const config::Settings> settings,
                                           std::shared_ptr<const ApplicationGroupIndex> index,
                                           GestureCaptureServices services)
    : settings_(std::move(settings)),
      index_(std::move(index)),
      services_(std::move(services)),
      shuffle_(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count())) {
    const config::Settings& s = *settings_;
    if (const auto allowed = s.renderer_shuffle.find(s.renderer_plugin); allowed != s.renderer_shuffle.end())
        for (const std::uint32_t id : allowed->second) shuffleAllowed_.push_back(static_cast<std::int32_t>(id));
    for (const config::ApplicationGroup& group : s.application_groups) {
        for (const config::Action& action : group.actions) {
            // Disabled actions do not count, so their triggers alone switch none of these flags
            // on.
            if (!action.enabled) continue;
            for (const config::Trigger& trigger : action.triggers) {
                if (trigger.type == config::TriggerType::Wheel) {
                    wheelTriggersExist_ = true;
                    if (!trigger.wheel_gesture_id.empty()) wheelGestureTriggersExist_ = true;
                }
                if (trigger.type == config::TriggerType::MouseSequence) tapSequencesPossible_ = true;
            }
        }
    }
    tapSequencesPossible_ = tapSequencesPossible_ && s.general.tap_sequences_enabled;
    buttonChordsExist_ = AnyChordTrigger(s, false);
    keyChordsExist_ = AnyChordTrigger(s, true);
    // Builds the bit masks: draw buttons 1 and 3 give binary 1010. The range check keeps the shift
    // inside 32 bits.
    for (const config::ButtonNumber button : s.general.draw_buttons)
        if (button < 32) drawButtonMask_ |= 1u << button;
    // A combination-only button counts only if it is also a draw button; with draw buttons 1 and
    // 3, an entry for 2 is ignored.
    for (const config::ButtonNumber button : s.general.combination_only_buttons)
        if (button < 5 && ((drawButtonMask_ >> button) & 1u)) combinationOnlyMask_ |= 1u << button;
    // Gestures and global events are started directly through the services, so settings without
    // chords, wheel triggers or tap sequences need no queue.
    if (buttonChordsExist_ || keyChordsExist_ || wheelTriggersExist_ || tapSequencesPossible_)
        queue_ = std::make_unique<DeferredRunQueue>(services_.runDeferred, services_.runGeneration);
}

GestureCaptureAction::~GestureCaptureAction() { CancelStroke(); }

InputTime GestureCaptureAction::Now() const { return services_.clock ? services_.clock->Now() : InputClock::now(); }
bool GestureCaptureAction::Training() const { return services_.trainingActive && services_.trainingActive(); }
ActiveProfile GestureCaptureAction::Profile() const {
    return services_.profile ? ThreadActiveProfile(*services_.profile) : ActiveProfile{};
}
// Without the service the generation is a constant 0, so an armed tap is never dropped as
// outdated.
std::uint32_t GestureCaptureAction::CurrentGeneration() const {
    return services_.runGeneration ? services_.runGeneration() : 0;
}
ScreenPoint GestureCaptureAction::LastPoint() const {
    return stroke_.points.empty() ? stroke_.startPoint : Truncated(stroke_.points.back());
}

// Routes a capture record to the stroke. Records carrying a capture sequence are compared with the
// current stroke, because the hook posts from another thread and a late record may belong to a
// capture that has already ended here.
HandleResult GestureCaptureAction::OnEvent(const InputEvent& event) {
    if (const auto* key = std::get_if<CaptureKeyEvent>(&event.payload)) {
        if (!stroke_.capturing) return HandleResult::NotHandled;
        OnStrokeKey(*key, event.time);
        return HandleResult::Handled;
    }
    if (const auto* button = std::get_if<CaptureButtonEvent>(&event.payload)) {
        if (button->isStart) {
            // The event may arrive before OnDeadline has run. Settling an expired tap here, by the
            // event's own time, keeps a press that came too late from completing the sequence.
            if (tap_.armed && event.time >= tap_.deadline) FlushPendingTap();
            BeginStroke(*button, event.time);
            return HandleResult::Handled;
        }
        if (button->isUp) {
            // A release that does not belong to the running stroke is left alone, for instance
            // after the press was already handed back.
            if (!stroke_.capturing || button->captureSequence != stroke_.captureSequence || button->button != stroke_.button)
                return HandleResult::NotHandled;
            EndStroke(*button, event.time);
            return HandleResult::Handled;
        }
        if (stroke_.capturing && button->captureSequence == stroke_.captureSequence && button->button != stroke_.button)
            OnStrokeButton(*button);
        return HandleResult::Handled;
    }
    if (const auto* move = std::get_if<CaptureMoveEvent>(&event.payload)) {
        if (!stroke_.capturing) return HandleResult::NotHandled;
        OnStrokeMove(move->point, event.time);
        return HandleResult::Handled;
    }
    if (const auto* wheel = std::get_if<CaptureWheelEvent>(&event.payload)) {
        if (stroke_.capturing) OnStrokeWheel(*wheel, event.time);
        return HandleResult::NotHandled;
    }
    if (const auto* ended = std::get_if<CaptureEndedEvent>(&event.payload)) {
        // The end of an older capture must not cancel the stroke now running.
        if (ended->captureSequence == stroke_.captureSequence) CancelStroke();
        return HandleResult::Handled;
    }
    return HandleResult::NotHandled;
}

// Tests the press against the window-anchored zones of its group and of the global group; either
// can block it. If the window's rectangle cannot be read, the press is not blocked and the stroke
// starts.
bool GestureCaptureAction::PressInWindowZone(const CaptureButtonEvent& press) const {
    if (!index_) return false;
    std::span<const config::ExclusionZone> groupZones;
    if (press.group) groupZones = press.group->exclusion_zones;
    const auto globalZones = index_->GlobalExclusionZones();
    if (!HasWindowZone(groupZones) && !HasWindowZone(globalZones)) return false;
    const IWindowFactsProvider& provider = index_->Provider();
    const auto frame = ReadWindowZoneFrame(provider, press.window);
    if (!frame) return false;
    return ZoneBlocksButtonInWindow(groupZones, press.button, press.point, frame->monitor, frame->window, provider) ||
           ZoneBlocksButtonInWindow(globalZones, press.button, press.point, frame->monitor, frame->window, provider);
}

// Starts a stroke from a press. A stroke still open is cancelled first. The group, window and
// button must be set before the templates, region cells and presenters are prepared, because those
// steps read them from stroke_.
void GestureCaptureAction::BeginStroke(const CaptureButtonEvent& press, InputTime time) {
    if (stroke_.capturing) CancelStroke();
    const bool training = Training();
    // In a window zone no stroke is started: the waiting tap goes out first to keep the clicks in
    // order, then the press is handed back where it happened. Training ignores the zones.
    if (!training && PressInWindowZone(press)) {
        FlushPendingTap();
        if (services_.mainWindow)
            services_.mainWindow->HandBackClickInPlace({press.button, press.point, press.captureSequence, std::nullopt});
        return;
    }
    // The previous gesture's hint may still be fading; it is hidden now so that it does not
    // overlap the new stroke's hint.
    if (delayedHide_) {
        if (delayedHide_->hints) delayedHide_->hints->HideHint(delayedHide_->strokeId);
        delayedHide_.reset();
    }
    stroke_ = StrokeState{};
    stroke_.capturing = true;
    stroke_.strokeId = ++nextStrokeId_;
    stroke_.captureSequence = press.captureSequence;
    stroke_.window = press.window;
    stroke_.group = press.group;
    stroke_.button = press.button;
    stroke_.combinationOnly = press.button < 5 && ((combinationOnlyMask_ >> press.button) & 1u) && !training;
    BuildStrokeTemplates();
    stroke_.pressModifiers = stroke_.currentModifiers = press.modifiers;
    // Snapshot of the keys down at the press. OnStrokeKey uses it to tell which releases during
    // the stroke belong to keys pressed before it.
    if (services_.heldKeys) stroke_.heldAtPress = services_.heldKeys();
    stroke_.startTime = stroke_.lastInput = time;
    stroke_.startPoint = press.point;
    // The press point is the first entry, so `points` is never empty while capturing; OnStrokeMove
    // and EndStroke call back() without a check.
    stroke_.points.push_back({static_cast<float>(press.point.x), static_cast<float>(press.point.y)});
    ComputeRegionCells();
    TakePresenters();
}

// The result points into settings_, which this object shares and never replaces, so it stays valid
// for the whole stroke. If an id occurs twice, the first definition wins. Null means the id is
// unknown.
const config::GestureDefinition* GestureCaptureAction::FindDefinition(std::string_view id) const {
    for (const config::GestureDefinition& definition : settings_->gestures)
        if (definition.id == id) return &definition;
    return nullptr;
}

const config::ApplicationGroup* GestureCaptureAction::StrokeFallbackGroup() const {
    if (!index_ || !stroke_.group) return nullptr;
    return FallbackGroup(*index_, *stroke_.group, stroke_.window, Profile().bit);
}

// Prepares the gestures that can lead to an action here, from the stroke's group and its fallback
// group, once per press so that each evaluation only has to match. Ids without a definition are
// skipped.
void GestureCaptureAction::BuildStrokeTemplates() {
    if (!stroke_.group) return;
    std::vector<std::string> ids;
    CollectGestureIds(*stroke_.group, ids);
    if (const config::ApplicationGroup* fallback = StrokeFallbackGroup()) CollectGestureIds(*fallback, ids);
    std::vector<const config::GestureDefinition*> definitions;
    for (const std::string& id : ids)
        if (const config::GestureDefinition* definition = FindDefinition(id)) definitions.push_back(definition);
    stroke_.templates = BuildGestureTemplates(definitions, settings_->gesture_matching);
}

// Fixes the region cells from the press point, so later movement does not change them. The global
// group divides the monitor, any other group the visible rectangle of the root window; if that
// cannot be read, `cell` stays empty.
void GestureCaptureAction::ComputeRegionCells() {
    const config::ApplicationGroup* group = stroke_.group;
    if (!group || !index_) return;
    const IWindowFactsProvider& provider = index_->Provider();
    if (group->region_layout.enabled) {
        if (group->is_global) {
            stroke_.cell = RegionCellAt(stroke_.startPoint, provider.MonitorRectAt(stroke_.startPoint), group->region_layout);
        } else if (const auto rect = provider.VisibleWindowRect(provider.RootWindow(stroke_.window))) {
            stroke_.cell = RegionCellAt(stroke_.startPoint, *rect, group->region_layout);
        }
    }
    const config::ApplicationGroup* global = index_->GlobalGroup();
    // A second cell is needed only when the lookup may go on to the global group, whose layout
    // divides the monitor and not the window.
    if (!group->is_global && group->bubble_up_to_global && !settings_->general.disable_global_action_bubbling && global &&
        global->region_layout.enabled)
        stroke_.globalCell = RegionCellAt(stroke_.startPoint, provider.MonitorRectAt(stroke_.startPoint), global->region_layout);
}

void GestureCaptureAction::TakePresenters() {
    const config::ButtonTrail trail = settings_->TrailModeForButton(stroke_.button);
    if (services_.presenters) {
        stroke_.renderer = services_.presenters->GetGestureRenderer(trail.mode);
        stroke_.hints = services_.presenters->GetHintPresenter();
    }
    // Null objects replace absent presenters, so the rest of the stroke can call the renderer and
    // the hint without checks.
    if (!stroke_.renderer) stroke_.renderer = std::make_shared<app::NullGestureRenderer>();
    if (!stroke_.hints) stroke_.hints = std::make_shared<app::NullHintPresenter>();
    stroke_.styleId = 0;
    if (trail.mode != config::TrailMode::Style) return;
    // A fixed style is used as it is. The marker asks the chooser for one from the allowed list;
    // without a style picker the id stays 0.
    if (trail.style != kShuffleMarker) {
        stroke_.styleId = static_cast<std::int32_t>(trail.style);
    } else if (services_.stylePicker) {
        // The renderer plugin picks a different style for every stroke.
        stroke_.styleId = shuffle_.Choose(*services_.stylePicker, settings_->renderer_plugin, shuffleAllowed_);
    }
}

// Records a point, then begins and draws the trail and updates the hint as their thresholds are
// passed. Once a chord or wheel action has consumed the stroke, moves have no effect.
void GestureCaptureAction::OnStrokeMove(ScreenPoint point, InputTime time) {
    if (stroke_.consumed) return;
    const config::Settings& s = *settings_;
    if (s.general.reset_cancel_timeout_on_input) stroke_.lastInput = time;
    const StrokePoint previous = stroke_.points.back();
    const StrokePoint current{static_cast<float>(point.x), static_cast<float>(point.y)};
    stroke_.points.push_back(current);
    // Combination-only buttons draw nothing: enough movement shows that the press was meant for
    // the application. The squares are compared in 64 bits: with a limit of 10, an offset of 6 and
    // 8 gives 100 and hands back. A limit of 0 or less hands back at the first move.
    if (stroke_.combinationOnly) {
        const std::int64_t limit = s.general.combination_hand_back_px;
        const std::int64_t dx = std::int64_t{point.x} - stroke_.startPoint.x;
        const std::int64_t dy = std::int64_t{point.y} - stroke_.startPoint.y;
        if (limit <= 0 || dx * dx + dy * dy >= limit * limit) HandBackStroke();
        // Must leave here, since HandBackStroke may already have reset stroke_.
        return;
    }
    const double distance = DistanceFrom(stroke_.startPoint, current);
    // Distance is measured straight from the press point, not along the path. Once passed, the
    // press counts as a gesture for good, even if the pointer returns to the start.
    if (!stroke_.trailBegun && distance >= s.general.min_gesture_movement_px) {
        stroke_.trailBegun = true;
        stroke_.renderer->BeginTrail(stroke_.strokeId, stroke_.button, stroke_.startPoint,
                                     config::TrailColorForButton(s.gesture_trail, stroke_.button),
                                     config::TrailWidthForButton(s.gesture_trail, stroke_.button), stroke_.styleId);
    }
    if (stroke_.trailBegun) {
        if (stroke_.drawing) {
            // Drawing has a threshold of its own. When it is reached, all points so far are drawn
            // at once, so the trail still starts at the press point; after that each move adds one
            // segment. With 5 px to begin and 20 px to draw, nothing shows between 5 and 20.
            stroke_.renderer->AddSegment(Truncated(previous), point);
        } else if (distance >= s.gesture_trail.min_draw_distance_px) {
            stroke_.drawing = true;
            ScreenPoint from = stroke_.startPoint;
            for (const StrokePoint& p : stroke_.points) {
                stroke_.renderer->AddSegment(from, Truncated(p));
                from = Truncated(p);
            }
        }
    }
    if (!stroke_.evaluationStarted) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(time - stroke_.startTime).count();
        // Live evaluation starts as soon as either the time or the distance is reached, and stays
        // on for the rest of the stroke.
        stroke_.evaluationStarted = elapsed >= static_cast<std::int64_t>(s.hint_window.min_evaluation_time_ms) ||
                                    distance >= s.hint_window.min_evaluation_distance_px;
    }
    if (stroke_.evaluationStarted && !Training() && s.hint_window.enabled) {
        // An evaluation at 100 ms makes a move at 105 ms only mark one as pending; NextDeadline
        // then asks for 108 ms, so the last move is evaluated even if the pointer stops.
        if (time - stroke_.lastEvaluation >= kEvaluationInterval) {
            stroke_.lastEvaluation = time;
            stroke_.evaluationPending = false;
            UpdateHint(point);
        } else {
            stroke_.evaluationPending = true;
        }
    }
}

// Matches the points against the prepared templates and looks up the action for the result. The
// old match is cleared first, so an early return leaves no stale action. lastGestureId is set only
// when an action was found, not merely a shape.
void GestureCaptureAction::EvaluateStroke() {
    stroke_.lastMatch = {};
    stroke_.lastGestureId.clear();
    if (!index_ || !stroke_.group) return;
    const std::optional<GestureMatch> match = MatchGesture(stroke_.templates, stroke_.points, settings_->gesture_matching);
    if (!match) return;
    GestureStroke lookup;
    lookup.group = stroke_.group;
    lookup.window = stroke_.window;
    lookup.key.gestureId = match->id;
    lookup.key.button = stroke_.button;
    lookup.key.pressModifiers = stroke_.pressModifiers;
    lookup.key.addedModifiers = stroke_.addedModifiers;
    lookup.key.cell = stroke_.cell;
    lookup.globalCell = stroke_.globalCell;
    stroke_.lastMatch = FindGestureActionWithFallback(*index_, lookup, Profile());
    if (stroke_.lastMatch) stroke_.lastGestureId = match->id;
}

// Evaluates the stroke and brings the hint in line with the result. HideHint is called once when
// the match is lost, not again on each move.
void GestureCaptureAction::UpdateHint(ScreenPoint anchor) {
    if (!settings_->hint_window.enabled) return;
    const config::Action* previous = stroke_.shownAction;
    EvaluateStroke();
    if (!stroke_.lastMatch) {
        if (!stroke_.hintHidden) {
            stroke_.shownAction = nullptr;
            stroke_.hintHidden = true;
            stroke_.hints->HideHint(stroke_.strokeId);
        }
        return;
    }
    const bool enough = stroke_.points.size() >= settings_->hint_window.min_points_before_show;
    // Shown again only for a different action, for a hint that follows the cursor, or when the
    // point count first reaches the minimum. With a minimum of 5, a match at 3 points calls
    // ShowHint, and the same match at 5 calls it once more.
    if (stroke_.lastMatch.action != previous || settings_->hint_window.position == config::HintPosition::FollowCursor ||
        (!stroke_.shownWithEnoughPoints && enough)) {
        const config::ApplicationGroup* group = stroke_.lastMatch.group;
        stroke_.hints->ShowHint(stroke_.strokeId, true, base::Utf8ToUtf16(group ? group->name : std::string()),
                                base::Utf8ToUtf16(stroke_.lastMatch.action->name),
                                base::Utf8ToUtf16(stroke_.lastMatch.action->note), anchor, stroke_.window,
                                static_cast<std::int32_t>(std::min<std::size_t>(stroke_.points.size(), INT32_MAX)));
    }
    stroke_.shownAction = stroke_.lastMatch.action;
    stroke_.shownWithEnoughPoints = enough;
    stroke_.hintHidden = false;
}

// Keeps track of keys and modifiers during the stroke, then tries a key chord before the key can
// change the live hint.
void GestureCaptureAction::OnStrokeKey(const CaptureKeyEvent& key, InputTime time) {
    if (settings_->general.reset_cancel_timeout_on_input) stroke_.lastInput = time;
    // Collects non-modifier keys that were down before the press and came up during the stroke;
    // ResetStroke passes them to the main window. A key pressed again leaves the list, because it
    // is down once more.
    if (key.virtualKey < 256 && !IsModifierVirtualKey(key.virtualKey) && stroke_.heldAtPress.Contains(key.virtualKey)) {
        auto& list = stroke_.swallowedKeyUps;
        const auto found = std::find(list.begin(), list.end(), key.virtualKey);
        if (key.isUp) {
            if (found == list.end()) list.push_back(key.virtualKey);
        } else if (found != list.end()) {
            list.erase(found);
        } else if (!key.isRepeat) {
            // A fresh press without a release in between means the key was not really held at the
            // start, so it is removed from the snapshot. Key 65 is bit 1 of word 1.
            stroke_.heldAtPress.words[key.virtualKey >> 6] &= ~(std::uint64_t{1} << (key.virtualKey & 63));
        }
    }
    // Must come before currentModifiers is replaced, as it picks out the newly set bits. Added
    // bits stay: pressing and releasing Ctrl during the stroke still counts as Ctrl added.
    stroke_.addedModifiers |= key.modifiers & ~stroke_.currentModifiers;
    stroke_.currentModifiers = key.modifiers;
    if (KeyChord(key)) return;
    if (stroke_.evaluationStarted && !Training() && !stroke_.consumed) UpdateHint(LastPoint());
}

// Another button pressed during the hold is a chord if one is bound, otherwise an added modifier
// of the gesture.
void GestureCaptureAction::OnStrokeButton(const CaptureButtonEvent& button) {
    if (ButtonChord(button)) return;
    if (button.button < 5) stroke_.addedModifiers |= kButtonModifierBits[button.button];
    if (stroke_.evaluationStarted && !Training() && !stroke_.consumed) UpdateHint(LastPoint());
}

void GestureCaptureAction::OnStrokeWheel(const CaptureWheelEvent& wheel, InputTime time) {
    if (settings_->general.reset_cancel_timeout_on_input) stroke_.lastInput = time;
    if (wheel.delta == 0) return;
    // Wheel triggers go first. If one fires, the stroke is consumed and the turn does not also
    // count as a gesture modifier; horizontal turns have no modifier bit at all.
    WheelTicks(wheel);
    if (stroke_.consumed || wheel.isHorizontal) return;
    stroke_.addedModifiers |= wheel.delta <= 0 ? config::kModifierWheelDown : config::kModifierWheelUp;
    if (stroke_.evaluationStarted && !Training()) UpdateHint(LastPoint());
}

// Decides what the finished hold was, in a fixed order: already used by a chord or wheel action, a
// chord with a button held before the press, a plain tap, or a gesture. The Release global event
// follows in each of these cases.
void GestureCaptureAction::EndStroke(const CaptureButtonEvent& release, InputTime time) {
    if (stroke_.trailBegun && !stroke_.consumed) {
        const StrokePoint last = stroke_.points.back();
        // The release may lie beyond the last recorded move, so its point is added unless it is
        // the same pixel. The pending flag makes RunGesture evaluate the complete stroke, not rely
        // on the last live match.
        if (!(Truncated(last) == release.point))
            stroke_.points.push_back({static_cast<float>(release.point.x), static_cast<float>(release.point.y)});
        stroke_.evaluationPending = true;
    }
    const bool training = Training();
    bool gesture = false;
    if (stroke_.consumed) {
        FlushPendingTap();
    } else if (!stroke_.trailBegun && ChordBefore(release.point)) {
        // The chord ran.
    } else if (!stroke_.trailBegun) {
        HandleTap(release, time, training);
    } else {
        gesture = true;
        // The earlier tap is settled before the gesture's action starts, so the two keep their
        // order.
        FlushPendingTap();
        RunGesture();
    }
    // RunGesture closes the hint and trail itself, and may leave the hint fading; the other cases
    // close them here.
    if (!gesture) {
        HideStrokeHint();
        if (!stroke_.consumed) EndTrailIfBegun(false);
    }
    config::TriggerContext context;
    context.kind = config::TriggerKind::MouseButton;
    context.mouse_button = stroke_.button;
    const ScreenPoint last = LastPoint();
    context.mouse_x = last.x;
    context.mouse_y = last.y;
    context.mouse_window = stroke_.window;
    RunGlobalEvent(config::GlobalEventKind::Release, std::move(context));
    // Comes last, because everything above reads stroke_. HandleTap has already copied what an
    // armed tap needs.
    ResetStroke();
}

// Runs the action of a completed gesture, or stores the points when training. Each path ends in
// FinishHintAndTrail, after the run, so the trail and hint stay until the service call returns.
void GestureCaptureAction::RunGesture() {
    const config::Settings& s = *settings_;
    if (Training()) {
        if (services_.storeTrainingStroke) services_.storeTrainingStroke(stroke_.points);
        FinishHintAndTrail(true);
        return;
    }
    if (!s.hint_window.enabled || !stroke_.evaluationStarted || stroke_.evaluationPending) EvaluateStroke();
    const TriggerHit hit = stroke_.lastMatch;
    // Without an action the NoMatch event runs with an otherwise empty context, so it gets no
    // gesture data.
    if (!hit) {
        config::TriggerContext context;
        RunGlobalEvent(config::GlobalEventKind::NoMatch, std::move(context));
        FinishHintAndTrail(false);
        return;
    }
    config::TriggerContext context;
    context.kind = config::TriggerKind::Gesture;
    if (const config::GestureDefinition* definition = FindDefinition(stroke_.lastGestureId))
        context.gesture_name = base::Utf8ToUtf16(definition->name);
    context.gesture_button = stroke_.button;
    context.gesture_window = stroke_.window;
    context.gesture_start_x = stroke_.startPoint.x;
    context.gesture_start_y = stroke_.startPoint.y;
    const ScreenPoint last = LastPoint();
    context.gesture_end_x = last.x;
    context.gesture_end_y = last.y;
    // The bounds start at the press point and grow with each recorded one: (10, 20) and (30, 5)
    // give left 10, top 5, right 30, bottom 20. Right and bottom are the outermost points
    // themselves, not one past them.
    ScreenRect bounds{stroke_.startPoint.x, stroke_.startPoint.y, stroke_.startPoint.x, stroke_.startPoint.y};
    context.gesture_points.reserve(stroke_.points.size());
    for (const StrokePoint& p : stroke_.points) {
        const ScreenPoint t = Truncated(p);
        context.gesture_points.push_back({t.x, t.y});
        bounds.left = std::min(bounds.left, t.x);
        bounds.top = std::min(bounds.top, t.y);
        bounds.right = std::max(bounds.right, t.x);
        bounds.bottom = std::max(bounds.bottom, t.y);
    }
    context.gesture_bounds_left = bounds.left;
    context.gesture_bounds_top = bounds.top;
    context.gesture_bounds_right = bounds.right;
    context.gesture_bounds_bottom = bounds.bottom;
    // The window is brought forward before the run, so that input sent by the action can reach it.
    if (s.general.activate_window_below_mouse_on_match && stroke_.window && services_.focusRootWindow)
        services_.focusRootWindow(stroke_.window);
    if (hit.group) {
        context.action_name = base::Utf8ToUtf16(hit.action->name);
        context.application_group_name = base::Utf8ToUtf16(hit.group->name);
        // Only the scripts, time-out and modifier word are taken from this request; the context is
        // passed separately. The script pointers below point into this local object and are valid
        // only during the call.
        const RunRequest request = BuildRunRequest(hit);
        if (services_.runTriggered)
            services_.runTriggered(request.before ? &*request.before : nullptr, hit.action->body,
                                   request.after ? &*request.after : nullptr, std::move(context),
                                   std::chrono::milliseconds(request.timeoutMs), request.modifierWord);
    } else if (services_.runNow) {
        services_.runNow(hit.action->body, std::move(context));
    }
    FinishHintAndTrail(true);
}

// Lets the hint linger when it showed the very action that ran; in any other case it is hidden at
// once. The trail is ended unless ConsumeStroke has already done so.
void GestureCaptureAction::FinishHintAndTrail(bool matched) {
    const std::uint32_t keep = settings_->hint_window.keep_after_release_ms;
    if (matched && keep != 0 && stroke_.shownAction && stroke_.shownAction == stroke_.lastMatch.action && !stroke_.hintHidden) {
        stroke_.hints->FadeOutHint(stroke_.strokeId, static_cast<std::int32_t>(std::min<std::uint32_t>(keep, INT32_MAX)),
                                   kHintFadeMs);
        // The stroke is reset soon after, so the presenter and stroke id are kept separately for
        // the final hide. With 500 ms to keep, it comes after 500 + 300 + 100 = 900 ms.
        delayedHide_ = DelayedHintHide{stroke_.hints, stroke_.strokeId,
                                       Now() + std::chrono::milliseconds(keep) + std::chrono::milliseconds(kHintFadeMs) +
                                           kHintHideSlack};
    } else {
        HideStrokeHint();
    }
    if (!stroke_.consumed) EndTrailIfBegun(matched);
}

void GestureCaptureAction::EndTrailIfBegun(bool matched) {
    if (!stroke_.trailBegun || !stroke_.renderer) return;
    stroke_.renderer->ClearTrail();
    stroke_.renderer->EndTrail(matched);
}

void GestureCaptureAction::HideStrokeHint() {
    if (stroke_.hints) stroke_.hints->HideHint(stroke_.strokeId);
}

// The first entry of the kind decides: if it is disabled the search ends, and a later enabled
// entry of the same kind is not run.
void GestureCaptureAction::RunGlobalEvent(config::GlobalEventKind kind, config::TriggerContext context) {
    if (!services_.runNow) return;
    for (const config::GlobalEvent& event : settings_->global_events) {
        if (event.kind != kind) continue;
        if (!event.enabled) return;
        context.action_name = config::GlobalEventActionName(kind);
        services_.runNow(event.body, std::move(context));
        return;
    }
}

// Gives up an unused press and returns it to the application. The record is built before the reset
// clears its data, and an older armed tap goes out before it to keep the clicks in order.
void GestureCaptureAction::HandBackStroke() {
    HideStrokeHint();
    if (!stroke_.consumed) EndTrailIfBegun(false);
    const app::DrawButtonClickHandBack record{stroke_.button, stroke_.startPoint, stroke_.captureSequence, LastPoint()};
    ResetStroke();
    FlushPendingTap();
    if (services_.mainWindow) services_.mainWindow->HandBackPress(record);
}

// Ends the stroke's state for every path. The collected key-ups are handed over first, as clearing
// stroke_ discards the list along with the presenters and templates.
void GestureCaptureAction::ResetStroke() {
    if (!stroke_.swallowedKeyUps.empty() && settings_->general.complete_swallowed_key_ups_after_capture &&
        services_.mainWindow)
        services_.mainWindow->CompleteSwallowedKeyUps(stroke_.swallowedKeyUps);
    stroke_ = StrokeState{};
}

// Drops everything in progress without running an action or handing a click back. The armed tap
// and a fading hint can exist without a stroke, so they are cleared before the capturing test.
void GestureCaptureAction::CancelStroke() {
    tap_.armed = false;
    if (delayedHide_) {
        if (delayedHide_->hints) delayedHide_->hints->HideHint(delayedHide_->strokeId);
        delayedHide_.reset();
    }
    if (!stroke_.capturing) return;
    HideStrokeHint();
    if (!stroke_.consumed) EndTrailIfBegun(false);
    ResetStroke();
}

// A time-out set on the group takes precedence over the general one. Empty means an unused hold is
// not limited by this rule.
std::optional<std::chrono::milliseconds> GestureCaptureAction::CancelTimeout() const {
    if (stroke_.group && stroke_.group->cancel_timeout_ms) return std::chrono::milliseconds(*stroke_.group->cancel_timeout_ms);
    if (settings_->general.cancel_timeout_ms) return std::chrono::milliseconds(*settings_->general.cancel_timeout_ms);
    return std::nullopt;
}

// Returns the earliest moment at which OnDeadline has work, or nothing. During a stroke the tap's
// deadline is left out: if it ends at 1300, a second press at 1290 released at 1400 can still
// complete the sequence.
std::optional<InputTime> GestureCaptureAction::NextDeadline() {
    std::optional<InputTime> earliest;
    const auto consider = [&earliest](InputTime t) {
        if (!earliest || t < *earliest) earliest = t;
    };
    if (!stroke_.capturing) {
        if (tap_.armed) consider(tap_.deadline);
        if (delayedHide_) consider(delayedHide_->deadline);
        return earliest;
    }
    // The cancel time-out runs from lastInput, which moves forward only with
    // reset_cancel_timeout_on_input; the maximum duration below runs from the press and also
    // covers training and consumed strokes.
    if (!Training() && !stroke_.consumed)
        if (const auto timeout = CancelTimeout()) consider(stroke_.lastInput + *timeout);
    if (settings_->general.max_capture_duration_ms != 0)
        consider(stroke_.startTime + std::chrono::milliseconds(settings_->general.max_capture_duration_ms));
    if (stroke_.evaluationPending) consider(stroke_.lastEvaluation + kEvaluationInterval);
    return earliest;
}

// Does the work that NextDeadline announced, testing each condition against the current time. Each
// due item is cleared or moved on, since NextDeadline would otherwise report the same past moment
// again.
void GestureCaptureAction::OnDeadline() {
    const InputTime now = Now();
    if (!stroke_.capturing) {
        if (tap_.armed && now >= tap_.deadline) FlushPendingTap();
        if (delayedHide_ && now >= delayedHide_->deadline) {
            if (delayedHide_->hints) delayedHide_->hints->HideHint(delayedHide_->strokeId);
            delayedHide_.reset();
        }
        return;
    }
    // The delayed evaluation comes before the time-out tests, as those may reset the stroke. In
    // training only the flag is cleared.
    if (stroke_.evaluationPending && now >= stroke_.lastEvaluation + kEvaluationInterval) {
        stroke_.evaluationPending = false;
        if (!Training()) {
            stroke_.lastEvaluation = now;
            UpdateHint(LastPoint());
        }
    }
    const std::uint32_t maximum = settings_->general.max_capture_duration_ms;
    bool expired = maximum != 0 && now - stroke_.startTime >= std::chrono::milliseconds(maximum);
    if (!expired && !Training() && !stroke_.consumed)
        if (const auto timeout = CancelTimeout()) expired = now - stroke_.lastInput >= *timeout;
    if (!expired) return;
    // An unused press can still be returned to the application. After a chord or wheel action it
    // cannot, so the main window is only told to end the capture.
    if (!stroke_.consumed) {
        HandBackStroke();
        return;
    }
    HideStrokeHint();
    // Copied because ResetStroke clears them before the main window is told.
    const config::ButtonNumber button = stroke_.button;
    const std::int32_t sequence = stroke_.captureSequence;
    ResetStroke();
    FlushPendingTap();
    if (services_.mainWindow) services_.mainWindow->EndTimedOutCapture(button, sequence);
}

}  // namespace vn::input
