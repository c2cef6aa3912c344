/*
 * Picks the event to run from the settings; the returned pointer refers into their list and lives
 * no longer than it.
 */
#include "App/Shell/GlobalEventRuns.h"

namespace vn::app {

const config::GlobalEvent* FirstGlobalEvent(const config::Settings& settings, config::GlobalEventKind kind) {
    for (const config::GlobalEvent& event : settings.global_events)
        if (event.kind == kind) return &event;
    return nullptr;
}

const config::GlobalEvent* GlobalEventToRun(const config::Settings& settings, config::GlobalEventKind kind,
                                            EnabledState state) {
    if (!CountsAsEnabled(state)) return nullptr;
    const config::GlobalEvent* event = FirstGlobalEvent(settings, kind);
    // A disabled first event is not skipped: with one disabled and a second enabled, nothing runs.
    return event && event->enabled ? event : nullptr;
}

}  // namespace vn::app
