// The controller's tray: the state the icon shows (computed from the enabled state, Safe Mode, the
// macro recording, training and the Global Actions group), the tray menu and its commands, and the
// macro-recording start notice.
#include <windows.h>

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Shell/StartupState.h"
#include "App/Shell/TrayModel.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/ShellNotices.h"
#include "App/Win32/TrayMenu.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Storage/Win32/ConfigFiles.h"

namespace vn::app {
namespace {

// Must match the id that OnTimer dispatches as MacroStart. That case kills the timer and starts
// the recording, so with another id a delayed start would never reach StartMacroRecording.
constexpr UINT_PTR kMacroStartTimer = 5;
constexpr int kNoPage = 0;
constexpr int kProfilesPage = 1;
constexpr int kHelpHome = 0;

// Takes the first global group in list order, the same one ToggleGlobalActions flips, so the icon,
// the menu and the toggle agree on which group counts. The pointer leads into the given settings
// and holds only while they live unchanged; null means there is no global group.
const config::ApplicationGroup* FirstGlobalGroup(const config::Settings& settings) {
    for (const config::ApplicationGroup& group : settings.application_groups)
        if (group.is_global) return &group;
    return nullptr;
}

}  // namespace

// Rebuilds the icon state from scratch out of the current values, so a method that changes one of
// these inputs calls this afterwards, not before.
void ApplicationController::UpdateTrayTooltip() {
    const config::ApplicationGroup* global = FirstGlobalGroup(*currentSettings_);
    TrayStateInputs inputs;
    inputs.safeMode = SafeModeActive.load();
    inputs.enabledState = enabledState_.load();
    inputs.macroRecording = macroRecorder_->IsRecording();
    inputs.training = training_.Active();
    // Without a global group this stays false: a missing group is not reported as switched off.
    inputs.globalActionsOff = global && !global->enabled;
    inputs.noGlobalActionsNotice = noGlobalActionsNoticeShown_;
    const TrayState state = ChooseTrayState(inputs);
    std::u16string text;
    // Just two states carry a detail text, the reason for the disabling or the application's name;
    // for the others the text stays empty.
    if (state == TrayState::Disabled) text = autoDisableReason_;
    if (state == TrayState::NoGlobalActions) text = noGlobalActionsApplication_;
    tray_->SetPasswordOperationRunning(trayPassword_->IsOperationRunning());
    tray_->SetTooltip(static_cast<std::uint32_t>(state), std::move(text));
}

// The new state is stored before the tooltip, hook and overlay updates because UpdateTrayTooltip
// reads enabledState_ back. The tray menu and the TrayClick timer both come through here.
void ApplicationController::SetEnabledState(EnabledState state) {
    if (SafeModeActive) return;  // Safe Mode keeps its state until the program restarts
    enabledState_ = state;
    // Drops the reason of an earlier automatic disabling, so that a later Disabled tooltip does
    // not show a stale one.
    autoDisableReason_.clear();
    UpdateTrayTooltip();
    PublishHookState();
    UpdateOverlayZOrder();
    // Only state 1 suspends the input; any other value passes false and lifts the suspension.
    input_->SetSuspended(state == 1);
}

// Redraws only on a real change. Switching the notice off twice returns early the second time,
// since both the flag and the empty name match; staying on with a different group name still
// updates the tooltip.
void ApplicationController::SetNoGlobalActionsNotice(bool on, std::u16string_view groupName) {
    const std::u16string_view name = on ? groupName : std::u16string_view{};
    if (on == noGlobalActionsNoticeShown_ && name == noGlobalActionsApplication_) return;
    noGlobalActionsNoticeShown_ = on;
    noGlobalActionsApplication_ = std::u16string(name);
    UpdateTrayTooltip();
}

// Keeps two records of training in step: the input side's mode and training_, which the tooltip
// reads. A running plugin preview is stopped before training begins.
void ApplicationController::SetTrainingMode(bool on) {
    if (on) {
        if (pluginPreview_->IsActive()) (void)StopPluginPreview();
        // When the input is not started it is not told, but training_ is still marked active below
        // and the tray shows it.
        if (input_->IsStarted()) input_->SetTrainingMode(true);
        training_.SetActive(true);
    } else {
        training_.SetActive(false);
        input_->SetTrainingMode(false);
    }
    UpdateTrayTooltip();
    PublishHookState();
    UpdateOverlayZOrder();
}

// Collects all that the menu depends on into TrayMenuInputs first and leaves the layout to
// BuildTrayMenu. Does nothing before the main window exists, because the menu needs it as owner.
void ApplicationController::ShowTrayMenu() {
    if (!mainWindow_ || !mainWindow_->Exists()) return;
    // The shared pointer keeps this version of the settings alive, so the global group pointer and
    // the profile loop stay valid until the menu is done.
    const std::shared_ptr<const config::Settings> settings = SharedSettingsSnapshot();
    const config::ApplicationGroup* global = FirstGlobalGroup(*settings);
    TrayMenuInputs inputs;
    inputs.safeMode = SafeModeActive.load();
    inputs.enabledState = enabledState_.load();
    inputs.hasGlobalGroup = global != nullptr;
    inputs.globalGroupEnabled = global && global->enabled;
    inputs.configWindowEditing = configChannel_->IsEditModeOpen();
    inputs.hiddenWindowsRecorded = hiddenWindows_->HasEntries();
    const std::string activeProfile = ActiveGestureProfile::Instance().Id();
    inputs.noProfileActive = activeProfile.empty();
    // Entries keep the order of the settings, because HandleTrayCommand turns a chosen entry back
    // into an index into gesture_profiles.
    for (const config::GestureProfile& profile : settings->gesture_profiles)
        inputs.profiles.push_back({base::Utf8ToUtf16(profile.name), profile.id == activeProfile});
    inputs.passwordItemAvailable = trayPassword_->IsAvailable();
    // The file is examined only when the password item can appear; otherwise configProtected keeps
    // its default.
    if (inputs.passwordItemAvailable) inputs.configProtected = config::IsProtectedFile(GetEffectiveConfigPath());
    inputs.passwordOperationRunning = trayPassword_->IsOperationRunning();

    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The namespace must be spelled out: inside this member an unqualified ShowTrayMenu would find
    // the member itself, not the free function.
    vn::app::ShowTrayMenu(BuildTrayMenu(inputs, DefaultTrayMenuTextLoader()), mainWindow_->Window(), cursor);
}

// Returns true when the command was recognised, even if it had no effect. Profile entries form a
// range of ids and are tested before the switch over the fixed commands.
bool ApplicationController::HandleTrayCommand(WPARAM wParam) {
    const auto command = static_cast<std::uint32_t>(LOWORD(wParam));
    if (const int profileIndex = TrayProfileIndex(command); profileIndex >= 0) {
        // The list may have shrunk since the menu was built.
        const auto& profiles = currentSettings_->gesture_profiles;
        // Example: the menu listed three profiles and the user picks index 2, but only two are
        // left. 2 < 2 is false, so nothing is switched and the command still counts as handled.
        if (static_cast<std::size_t>(profileIndex) < profiles.size()) SwitchGestureProfile(profiles[profileIndex].id);
        return true;
    }
    switch (static_cast<TrayCommand>(command)) {
        case TrayCommand::ToggleEnabled: SetEnabledState(ToggledEnabledState(enabledState_.load())); return true;
        case TrayCommand::Exit:
            // Posted, not sent, so the close is processed from the message loop after this handler
            // has returned.
            if (mainWindow_->Exists()) ::PostMessageW(mainWindow_->Window(), WM_CLOSE, 0, 0);
            return true;
        case TrayCommand::ReloadConfig: {
            ConfigReloadFailure failure;
            if (!ReloadConfiguration(&failure)) ShowConfigNotReloadedMessage(failure);
            return true;
        }
        case TrayCommand::OpenConfigFolder: (void)OpenConfigFolder(); return true;
        case TrayCommand::Open: configChannel_->OpenConfigWindow(kNoPage); return true;
        case TrayCommand::ShowConsole: mainWindow_->Post(MainWindowMessage::OpenConsole, 0, 0); return true;
        case TrayCommand::Password:
            // While an operation is running a second one is not started; the choice then only
            // refreshes the tooltip.
            if (!trayPassword_->IsOperationRunning()) trayPassword_->RunPasswordCommand();
            UpdateTrayTooltip();
            return true;
        case TrayCommand::NoProfile: SwitchGestureProfile({}); return true;
        case TrayCommand::ToggleGlobalActions: ToggleGlobalActions(); return true;
        case TrayCommand::ManageProfiles: configChannel_->OpenConfigWindow(kProfilesPage); return true;
        case TrayCommand::ShowHiddenWindows: hiddenWindows_->ShowAll(); return true;
        case TrayCommand::Help: configChannel_->ShowConfigHelp(kHelpHome); return true;
        case TrayCommand::FirstProfile: break;  // handled above
    }
    return false;
}

// The order matters: stop the watcher and the input, change the settings, then restart, so the
// restarted input begins with the new record. Refused without a global group or while edit mode is
// open.
void ApplicationController::ToggleGlobalActions() {
    if (!FirstGlobalGroup(*currentSettings_) || configChannel_->IsEditModeOpen()) return;
    // Nothing may dispatch with a mixture of the old and the new record.
    foregroundWatcher_->Stop();
    input_->Stop(false);
    presentationRouter_->Reset();
    UpdateSettings([](config::Settings& settings) {
        for (config::ApplicationGroup& group : settings.application_groups) {
            // Flips the first global group only, the one FirstGlobalGroup reports; without the
            // break further global groups would flip too.
            if (!group.is_global) continue;
            group.enabled = !group.enabled;
            break;
        }
    });
    RestartInput();
    UpdateTrayTooltip();
    // A protected file keeps to its password: without one at hand the user is asked for it.
    QueueGlobalActionsSave({});
}

// The owner is told first, because the tooltip update then asks it whether an operation is still
// running.
void ApplicationController::OnTrayPasswordOperationDone(WPARAM operation, LPARAM outcome) {
    trayPassword_->OnOperationDone(static_cast<std::uint32_t>(operation), static_cast<std::uint32_t>(outcome));
    UpdateTrayTooltip();
}

// True means the recording was started or is scheduled by the timer; false means the request was
// refused, for instance while a recording runs or an earlier notice is still pending.
bool ApplicationController::NotifyMacroRecordingStart(bool temporary) {
    if (!macroRecorder_->IsAvailable()) return false;  // nothing could record: no notice promises it
    scripting::MacroSession& session = scripting::ProcessMacroSession();
    if (macroRecorder_->IsRecording() || session.confirmationPending.load()) return false;
    if (pluginPreview_->IsActive()) (void)StopPluginPreview();
    // Kept in a member because the delayed path goes through OnTimer, which has no other way to
    // learn the flag.
    macroStartTemporary_ = temporary;
    const config::GeneralSettings& general = currentSettings_->general;
    if (temporary && general.macro_recording_start_confirmation_enabled) {
        // Set before the notice appears, so that a second request arriving during the notice or
        // the delay is turned away by the check above.
        session.confirmationPending.store(true);
        ShowLocalizedMessageBox(base::StringId::MacroRecordingStartCaption,
                                base::LoadLocalizedString(base::StringId::MacroRecordingStartText),
                                MessageBoxIcon::Information);
        // With a delay of 1500 the recording starts about 1.5 seconds later, once, since OnTimer
        // kills the timer. With a delay of 0 or no main window to own the timer, it starts at once
        // below.
        if (general.macro_recording_start_confirmation_delay_ms != 0 && mainWindow_->Exists()) {
            ::SetTimer(mainWindow_->Window(), kMacroStartTimer, general.macro_recording_start_confirmation_delay_ms,
                       nullptr);
            return true;
        }
    }
    StartMacroRecording(macroStartTemporary_);
    return true;
}

void ApplicationController::StartMacroRecording(bool temporary) {
    // The recorder clears the pending notice, refreshes the tray, hooks and overlay, and warns when
    // Ctrl+Break could not be registered.
    macroRecorder_->Start(temporary);
}

}  // namespace vn::app
