#pragma once
// The shell's side of the Engine and GestureProfile builtins: the requests posted to the main window,
// the reload awaited on the main thread, the engine state and the configuration paths, the active
// gesture profile and its switch request.
//
// Thread: any run thread. Both reach the controller only through posts, the awaited main-thread call,
// atomics and the members' own locks; they are unregistered in Shutdown before the window goes.
#include "Builtins/Engine/EngineBuiltinHost.h"
#include "Builtins/GestureProfile/GestureProfileBuiltinHost.h"

namespace vn::app {

class ApplicationController;

class EngineBuiltinShellHost final : public scripting::IEngineBuiltinHost {
public:
    explicit EngineBuiltinShellHost(ApplicationController& controller) : c_(controller) {}

    bool PostStopAllActions() override;
    bool PostEnabledState(bool enable) override;
    bool PostClose() override;
    bool ReloadOnMainThread(std::chrono::milliseconds timeout) override;
    std::uint8_t EngineState() override;
    void LetNextGestureThrough() override;
    std::u16string ExecutableFolder() override;
    std::u16string LocalConfigPath() override;
    std::u16string EffectiveConfigPath() override;

private:
    ApplicationController& c_;
};

class GestureProfileBuiltinShellHost final : public scripting::IGestureProfileBuiltinHost {
public:
    explicit GestureProfileBuiltinShellHost(ApplicationController& controller) : c_(controller) {}

    std::string ActiveProfileId() override;
    bool PostSwitch(std::string profileIdUtf8) override;

private:
    ApplicationController& c_;
};

}  // namespace vn::app
