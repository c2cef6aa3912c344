/*
 * Turns a hotkey event into a run. OnEvent looks up the trigger for the key and window recorded in
 * the event; on a hit, MakeHotkeyRun adds the hotkey details to the general run built by
 * MakeRunOfHit, and the result goes to the runTriggered callback.
 */
#include "Input/Hotkeys/HotkeyDispatchAction.h"

#include "Base/Text/Utf.h"

namespace vn::input {

// Needs a non-empty hit, since its group and action are dereferenced. The names are converted into
// the run, but body stays a pointer into the hit's action, so that action has to outlive the run's
// use of it.
TriggeredRun MakeRunOfHit(const config::Settings& settings, const TriggerHit& hit) {
    TriggeredRun run;
    const BeforeAfterBodies bodies = BodiesForGroup(settings, *hit.group);
    run.before = bodies.before;
    run.after = bodies.after;
    run.body = &hit.action->body;
    run.context.action_name = base::Utf8ToUtf16(hit.action->name);
    run.context.application_group_name = base::Utf8ToUtf16(hit.group->name);
    run.timeout = std::chrono::milliseconds(settings.general.before_after_action_timeout_ms);
    return run;
}

TriggeredRun MakeHotkeyRun(const config::Settings& settings, const TriggerHit& hit, HotkeyKey key, WindowHandle window) {
    TriggeredRun run = MakeRunOfHit(settings, hit);
    config::TriggerContext& context = run.context;
    context.kind = config::TriggerKind::Hotkey;
    context.hotkey_virtual_key = key.virtualKey;
    context.hotkey_modifiers = key.modifiers;
    context.hotkey_window = window;
    run.modifierWord = HotkeyModifierWord(*hit.trigger);
    return run;
}

HotkeyDispatchAction::HotkeyDispatchAction(std::shared_ptr<const config::Settings> settings,
                                           std::shared_ptr<const ApplicationGroupIndex> index,
                                           const IActiveProfileSource& profile, RunTriggered runTriggered)
    : settings_(std::move(settings)), index_(std::move(index)), profile_(&profile), runTriggered_(std::move(runTriggered)) {}

HandleResult HotkeyDispatchAction::OnEvent(const InputEvent& event) {
    const auto* hotkey = std::get_if<HotkeyEvent>(&event.payload);
    if (!hotkey) return HandleResult::NotHandled;
    // A hotkey event counts as handled even with no index, no settings or no matching trigger;
    // NotHandled is kept for other event types.
    if (!index_ || !settings_) return HandleResult::Handled;
    const HotkeyKey key{hotkey->virtualKey, hotkey->modifiers};
    // The window comes from the event, not from a fresh query, so a focus change since then does
    // not alter which window is matched.
    const TriggerHit hit = FindHotkeyAction(*index_, hotkey->foregroundWindow, config::HotkeyMode::Unregistered, key,
                                            ThreadActiveProfile(*profile_));
    if (!hit) return HandleResult::Handled;
    if (runTriggered_) runTriggered_(MakeHotkeyRun(*settings_, hit, key, hotkey->foregroundWindow));
    return HandleResult::Handled;
}

}  // namespace vn::input
