/*
 * Turns a plugin event into a run ready to be started, or into nothing. MakeRunOfHit supplies the
 * parts common to all triggers, and only the event's own details are added here.
 */
#include "Input/Hotkeys/PluginEventDispatch.h"

#include "Base/Text/Utf.h"

namespace vn::input {

std::optional<TriggeredRun> MakePluginEventRun(const config::Settings& settings, const ApplicationGroupIndex* index,
                                               const HotkeyManagerState& state, const ActiveProfile& profile,
                                               WindowHandle foreground, std::string_view source,
                                               std::string_view event, std::vector<config::PluginEventValue> values) {
    // hasGroupIndex is a separate flag, so the pointer is tested as well before it is dereferenced
    // below.
    if (state.disabledByRecovery || state.captureActive || state.macroRecording || state.trainingMode ||
        state.enabledState == 1 || state.enabledState == 2 || !state.hasGroupIndex || index == nullptr)
        return std::nullopt;
    const TriggerHit hit = FindPluginEventAction(*index, foreground, source, event, profile);
    if (!hit) return std::nullopt;
    TriggeredRun run = MakeRunOfHit(settings, hit);
    config::TriggerContext& context = run.context;
    context.kind = config::TriggerKind::PluginEvent;
    // Matching was done on the UTF-8 bytes; the context carries the names as UTF-16.
    context.plugin_event_source = base::Utf8ToUtf16(source);
    context.plugin_event_name = base::Utf8ToUtf16(event);
    context.plugin_event_values = std::move(values);
    context.plugin_event_window = foreground;
    return run;
}

}  // namespace vn::input
