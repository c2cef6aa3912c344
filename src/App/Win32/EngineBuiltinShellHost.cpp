#include "App/Win32/EngineBuiltinShellHost.h"

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/ShellNotices.h"
#include "Builtins/Engine/EngineRules.h"
#include "Storage/Win32/ConfigLocation.h"

namespace vn::app {
namespace {

bool PostToWindow(const MainWindow* window, MainWindowMessage message, WPARAM wParam) {
    return window && window->Exists() && window->Post(message, wParam, 0);
}

}  // namespace

bool EngineBuiltinShellHost::PostStopAllActions() {
    return PostToWindow(c_.GetMainWindow(), MainWindowMessage::StopAllActions, 0);
}

bool EngineBuiltinShellHost::PostEnabledState(bool enable) {
    return PostToWindow(c_.GetMainWindow(), MainWindowMessage::SetEnabledState, enable ? 0 : 1);
}

bool EngineBuiltinShellHost::PostClose() {
    const MainWindow* window = c_.GetMainWindow();
    return window && window->Exists() && ::PostMessageW(window->Window(), WM_CLOSE, 0, 0) != FALSE;
}

bool EngineBuiltinShellHost::ReloadOnMainThread(std::chrono::milliseconds timeout) {
    ApplicationController& c = c_;
    const std::optional<bool> reloaded = c.InvokeOnMainThreadFor<bool>(
        [&c] {
            // Once closing, the Unload wait may pump this call: a reload there would start the input
            // again and rerun the Load action in a program on its way out.
            if (c.closing_ || c.shutDown_) return false;
            ConfigReloadFailure failure;
            if (c.ReloadConfiguration(&failure)) return true;
            // Told as the tray's reload tells it, but after the caller has its answer: the script does
            // not wait on the user.
            c.PostToMainThread([failure] { ShowConfigNotReloadedMessage(failure); });
            return false;
        },
        timeout);
    return reloaded.value_or(false);
}

std::uint8_t EngineBuiltinShellHost::EngineState() { return c_.GetEnabledState(); }

void EngineBuiltinShellHost::LetNextGestureThrough() {
    if (!scripting::LetNextGestureThrough(c_.enabledState_)) return;
    ApplicationController& c = c_;
    (void)c.PostToMainThread([&c] { c.PublishHookState(); });
}

std::u16string EngineBuiltinShellHost::ExecutableFolder() { return config::GetExecutableDirectory(); }

std::u16string EngineBuiltinShellHost::LocalConfigPath() { return c_.GetLocalConfigFilePath(); }

std::u16string EngineBuiltinShellHost::EffectiveConfigPath() { return c_.GetEffectiveConfigPath(); }

std::string GestureProfileBuiltinShellHost::ActiveProfileId() { return ActiveGestureProfile::Instance().Id(); }

bool GestureProfileBuiltinShellHost::PostSwitch(std::string profileIdUtf8) {
    return c_.PostSwitchGestureProfile(std::move(profileIdUtf8));
}

}  // namespace vn::app
