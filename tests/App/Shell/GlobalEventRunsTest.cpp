// Which global event an occasion the shell raises runs: the first of its kind, when enabled, while the
// program counts as enabled.
#include "App/Shell/GlobalEventRuns.h"

#include <gtest/gtest.h>

namespace vn::app {
namespace {

using config::GlobalEventKind;

TEST(GlobalEventRuns, TheFirstEnabledEventOfItsKindRunsUnlessTheProgramIsDisabled) {
    config::Settings settings;
    for (config::GlobalEvent& event : settings.global_events)
        event.enabled = event.kind == GlobalEventKind::HardwareChanged || event.kind == GlobalEventKind::Load;
    // A second entry of a kind never runs in place of the first.
    config::GlobalEvent second;
    second.kind = GlobalEventKind::ForegroundChanged;
    second.enabled = true;
    settings.global_events.push_back(second);

    const struct {
        const char* name;
        GlobalEventKind kind;
        EnabledState state;
        bool runs;
    } kRows[] = {
        {"enabled", GlobalEventKind::HardwareChanged, 0, true},
        {"disabled by the user", GlobalEventKind::HardwareChanged, 1, false},
        {"suspended for a focused group", GlobalEventKind::Load, 2, false},
        {"the next draw press let through counts as enabled", GlobalEventKind::Load, 3, true},
        {"the first of its kind is off", GlobalEventKind::ForegroundChanged, 0, false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const config::GlobalEvent* event = GlobalEventToRun(settings, row.kind, row.state);
        EXPECT_EQ(event != nullptr, row.runs);
        if (event) {
            EXPECT_EQ(event, FirstGlobalEvent(settings, row.kind));
        }
    }
    settings.global_events.clear();
    EXPECT_EQ(GlobalEventToRun(settings, GlobalEventKind::Load, 0), nullptr);
}

}  // namespace
}  // namespace vn::app
