#include "App/Win32/ConfigChannelShellHost.h"

#include <windows.h>

#include <chrono>
#include <limits>

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/ShellNotices.h"
#include "Builtins/Macro/MacroSession.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::app {
namespace {

constexpr std::chrono::milliseconds kMainThreadWait{3000};

}  // namespace

bool ConfigChannelShellHost::InvokeOnMainThread(const std::function<void()>& call) {
    return c_.InvokeOnMainThread(call, kMainThreadWait);
}

std::shared_ptr<const config::Settings> ConfigChannelShellHost::CurrentSettings() { return c_.SharedSettingsSnapshot(); }

std::string ConfigChannelShellHost::ActiveGestureProfile() { return ActiveGestureProfile::Instance().Id(); }

bool ConfigChannelShellHost::SwitchGestureProfile(const std::string& profileIdUtf8) {
    return c_.SwitchGestureProfile(profileIdUtf8);
}

control::MacroRecordingStatus ConfigChannelShellHost::MacroRecording() {
    const scripting::MacroSession& session = scripting::ProcessMacroSession();
    control::MacroRecordingStatus status;
    status.recording = c_.macroRecorder_->IsRecording();
    if (status.recording) {
        status.scriptOwned = c_.macroRecorder_->IsTemporary();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                   c_.macroRecorder_->StartTime());
        status.elapsedMs = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
        return status;
    }
    // A start is pending while its notice shows or a script's request waits for the main thread.
    const bool requested = session.startRequestPosted.load();
    const bool confirming = session.confirmationPending.load();
    status.startPending = requested || confirming;
    status.scriptOwned = requested || (confirming && c_.macroStartTemporary_);
    return status;
}

void ConfigChannelShellHost::StartMacroRecording() {
    if (c_.pluginPreview_->IsActive()) (void)c_.StopPluginPreview();
    c_.macroStartTemporary_ = false;
    c_.StartMacroRecording(false);
}

std::uint8_t ConfigChannelShellHost::StopAndSaveMacroRecording(std::u16string& path) {
    return static_cast<std::uint8_t>(c_.macroRecorder_->StopAndSaveToFile(path));
}

bool ConfigChannelShellHost::ReloadConfiguration() {
    ConfigReloadFailure failure;
    if (c_.ReloadConfiguration(&failure)) return true;
    // After the reply: a modal box inside the awaited call would hold the channel.
    (void)c_.PostToMainThread([failure] { ShowConfigNotReloadedMessage(failure); });
    return false;
}

std::uint32_t ConfigChannelShellHost::RegisteredPluginCount() {
    const std::size_t count = c_.PluginSupervisor().ListPlugins().size();
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<control::FailedHotkey> ConfigChannelShellHost::FailedHotkeys() {
    std::vector<control::FailedHotkey> list;
    for (const FailedHotkey& hotkey : c_.FailedHotkeys()) list.push_back({hotkey.virtualKey, hotkey.modifiers});
    return list;
}

std::u16string ConfigChannelShellHost::EffectiveConfigPath() { return c_.GetEffectiveConfigPath(); }

std::u16string ConfigChannelShellHost::LocalConfigPath() { return c_.GetLocalConfigFilePath(); }

bool ConfigChannelShellHost::IsProtectedFile(std::u16string_view path) { return config::IsProtectedFile(path); }

bool ConfigChannelShellHost::SameFileSystemPath(std::u16string_view a, std::u16string_view b) {
    return config::AreSameExistingFile(a, b);
}

std::u16string ConfigChannelShellHost::RecordingsFolder() { return c_.GetRecordingsFolder(); }

}  // namespace vn::app
