#pragma once
// The fifth action of the input chain: runs the action of an "unregistered" hotkey that the keyboard
// hook recognised (the hook already decided whether the key itself was swallowed). Also builds the run of
// a found hotkey for the registered path, so both paths start the same run.
//
// Thread: the input event worker (OnEvent); constructed and destroyed on the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/Hotkeys/HotkeyLookup.h"
#include "Input/UserAction.h"
#include "Settings/Settings.h"
#include "Settings/TriggerContext.h"

namespace vn::input {

// Everything RunTriggeredAction needs for one found trigger.
struct TriggeredRun {
    const config::ActionBody* before = nullptr;
    const config::ActionBody* body = nullptr;
    const config::ActionBody* after = nullptr;
    config::TriggerContext context;
    std::chrono::milliseconds timeout{0};
    std::uint32_t modifierWord = 0;
};

// The parts every found trigger's run shares: the group's before and after bodies, the action's body,
// its and its group's names, the before/after time-out; no modifiers released.
TriggeredRun MakeRunOfHit(const config::Settings& settings, const TriggerHit& hit);
TriggeredRun MakeHotkeyRun(const config::Settings& settings, const TriggerHit& hit, HotkeyKey key, WindowHandle window);

class HotkeyDispatchAction final : public IUserAction {
public:
    using RunTriggered = std::function<void(TriggeredRun run)>;

    HotkeyDispatchAction(std::shared_ptr<const config::Settings> settings,
                         std::shared_ptr<const ApplicationGroupIndex> index, const IActiveProfileSource& profile,
                         RunTriggered runTriggered);

    HandleResult OnEvent(const InputEvent& event) override;

private:
    std::shared_ptr<const config::Settings> settings_;
    std::shared_ptr<const ApplicationGroupIndex> index_;
    const IActiveProfileSource* profile_;
    RunTriggered runTriggered_;
};

}  // namespace vn::input
