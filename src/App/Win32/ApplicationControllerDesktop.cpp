// The controller's check of the configured AutoHotkey executable, over the desktop helpers' rules.
#include "App/Shell/StartupState.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/DesktopIntegrationWin32.h"
#include "Base/Diagnostics/DiagnosticPrint.h"

namespace vn::app {
namespace {

// Links the AutoHotkey check to the dialogs, the settings and the System stream.
// CheckAutoHotkeyExecutable passes this adapter and a path probe to the check, which calls back
// here to tell the user, browse for a file and store the choice.
class ControllerAutoHotkeyCheckUi final : public IAutoHotkeyCheckUi {
public:
    explicit ControllerAutoHotkeyCheckUi(ApplicationController& controller) : c_(controller) {}
    std::int32_t ShowNotFoundDialog(std::u16string_view configuredPath) override {
        return ShowAutoHotkeyNotFoundDialog(configuredPath);
    }
    std::optional<std::u16string> BrowseForExecutable() override { return BrowseForAutoHotkeyExecutable(); }
    void StoreExecutablePath(std::u16string path) override {
        // Publishing must come first, because the queued save takes the current settings. The edit
        // goes into a copy, so the record that the running check holds stays unchanged.
        c_.UpdateSettings([&path](config::Settings& settings) { settings.general.ahk_executable_path = path; });
        c_.QueueSettingsSave();
    }
    void PrintSystemLine(std::u16string_view line) override { base::PrintSystemLine(line); }

private:
    ApplicationController& c_;
};

}  // namespace

// The check object is a member, so its state outlasts one call; the probe and the adapter live
// only for this call.
void ApplicationController::CheckAutoHotkeyExecutable() {
    WindowsPathProbe files;
    ControllerAutoHotkeyCheckUi ui(*this);
    const std::shared_ptr<const config::Settings> settings = currentSettings_;  // held for the dialog
    (void)autoHotkeyCheck_.Run(*settings, SafeModeActive.load(), files, ui);
}

}  // namespace vn::app
