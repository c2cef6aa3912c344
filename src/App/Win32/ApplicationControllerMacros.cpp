// The controller's macro recorder: its view of the controller (input capture, tray, hooks, overlay,
// recordings folder, notices) and the main-window side of a script's request for a temporary recording.
#include <windows.h>

#include "App/Shell/MacroRecorder.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/RecordingFileSystem.h"
#include "App/Win32/ShellNotices.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/Toasts/ToastService.h"
#include "Storage/ConfigPaths.h"

namespace vn::app {

// Connects macro recording to the rest of the shell in two directions. The recorder reaches input
// capture, the tray, settings and notices through this host, while a script's request for a
// temporary recording is posted as a message to the main window. The controller builds and owns
// both adapters, and the recorder shares its state with the Macro builtins through the process's
// macro session.
class ControllerMacroRecorderHost final : public IMacroRecorderHost {
public:
    explicit ControllerMacroRecorderHost(ApplicationController& controller) : c_(controller) {}

    bool StartCapture() override { return c_.input_->StartMacroRecording(); }
    std::vector<input::RecordedInputEvent> StopCapture() override { return c_.input_->StopMacroRecording(); }
    void RefreshRecordingState() override {
        c_.UpdateTrayTooltip();
        c_.PublishHookState();
        c_.UpdateOverlayZOrder();
    }
    void ShowStopHotkeyWarning() override { ShowMacroStopHotkeyWarning(); }
    std::u16string RecordingsFolder() override { return c_.GetRecordingsFolder(); }
    // Returns a shared snapshot, so the recorder can go on reading one record even when new
    // settings are published meanwhile.
    std::shared_ptr<const config::Settings> Settings() override { return c_.SharedSettingsSnapshot(); }
    void ShowStoppedToast() override {
        scripting::ShowToastIfEnabled(base::LoadLocalizedString(base::StringId::MacroRecordingStoppedToastTitle, 128),
                                      base::LoadLocalizedString(base::StringId::MacroRecordingStoppedToastText, 512));
    }
    void PrintSystemLine(std::u16string_view line) override { base::PrintSystemLine(std::u16string(line)); }

private:
    ApplicationController& c_;
};

// MacroRecordTemporary's way to the main thread.
class MacroRecordingRequestsHost final : public scripting::IMacroRecordingRequests {
public:
    // Keeps only a reference; the controller declares its window before this object, so the window
    // is destroyed after it.
    explicit MacroRecordingRequestsHost(MainWindow& mainWindow) : mainWindow_(mainWindow) {}
    bool HasMainWindow() override { return mainWindow_.Exists(); }
    // True means only that the message was posted, not that a recording has started; the script's
    // thread does not wait for the main thread to handle it.
    bool PostTemporaryRecordingRequest() override {
        return mainWindow_.Post(MainWindowMessage::StartTemporaryMacroRecording, 0, 0);
    }

private:
    MainWindow& mainWindow_;
};

// The host and the file system come first because the recorder is constructed on references to
// them.
void ApplicationController::BuildMacroRecorder() {
    macroRecorderHost_ = std::make_unique<ControllerMacroRecorderHost>(*this);
    recordingFiles_ = std::make_unique<RecordingFileSystem>();
    macroRecorder_ = std::make_unique<MacroRecorder>(*macroRecorderHost_, *recordingFiles_, scripting::ProcessMacroSession());
}

// Needs mainWindow_ to be set, since it is dereferenced here. The registration receives a bare
// pointer and the controller keeps ownership, so the object must stay alive for as long as it is
// registered.
void ApplicationController::RegisterMacroRecordingRequests() {
    macroRecordingRequests_ = std::make_unique<MacroRecordingRequestsHost>(*mainWindow_);
    scripting::SetMacroRecordingRequests(macroRecordingRequests_.get());
}

// Worked out anew on each call, so the folder follows a change of configuration file: with
// C:\A\config.toml in effect it is C:\A\Recordings.
std::u16string ApplicationController::GetRecordingsFolder() const {
    return config::FileBesideConfig(GetEffectiveConfigPath(), u"Recordings");
}

void ApplicationController::OnMacroStopHotkey() { macroRecorder_->OnStopHotkey(); }

}  // namespace vn::app
