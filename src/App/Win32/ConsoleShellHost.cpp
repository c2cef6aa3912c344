/*
 * Adapts the application controller to the host interface that the diagnostic console calls. It
 * keeps no state except a reference to the controller, so each call reads the controller's current
 * window, settings or services anew. Requests meant for the main window are posted as messages and
 * take effect when that window handles them, after the call here has returned. Settings changes
 * are applied in memory first and queued for saving second.
 */
#include "App/Win32/ConsoleShellHost.h"

#include "App/Win32/ApplicationController.h"
#include "App/Win32/ConfigLoadFailureFlow.h"
#include "App/Win32/InputHookService.h"
#include "Base/Diagnostics/DiagnosticPrint.h"

namespace vn::app {

std::u16string ConsoleShellHost::ConfigPath() { return controller_.CurrentConfigFilePath(); }

std::mutex& ConsoleShellHost::PasswordOperationMutex() { return controller_.passwordOperationMutex_; }

// On success the posted message holds the record and the caller's pointer is empty. On failure the
// caller still has a record, so it can simply call again. The record must not be null, because the
// failure path reads through it.
bool ConsoleShellHost::PostStateLoaded(std::unique_ptr<ConsoleStateRecord>& record) {
    MainWindow* window = controller_.GetMainWindow();
    if (!window || !window->Window()) return false;
    // A shared_ptr cannot give up ownership, so a failed post has to move the contents into a new
    // record. The address of the record therefore changes after a failed post, while it stays the
    // same when there was no window.
    std::shared_ptr<ConsoleStateRecord> shared(record.release());
    if (window->PostWithPayload(MainWindowMessage::ConsoleStateLoaded, 0, shared)) return true;
    // The post failed: the record goes back to the loader for its next attempt.
    record = std::make_unique<ConsoleStateRecord>(std::move(*shared));
    return false;
}

bool ConsoleShellHost::MainWindowExists() {
    const MainWindow* window = controller_.GetMainWindow();
    return window && window->Window() != nullptr;
}

void ConsoleShellHost::QueueConsoleSave(std::function<void()> job) {
    (void)controller_.SaveQueue().Enqueue(SaveSlot::ConsoleState, std::move(job));  // refused only for a bad slot
}

IConsoleOpenHost::LoadFailureChoice ConsoleShellHost::RunConfigLoadFailure() {
    config::Settings settings;
    // This goes into the flow as the current path; whatever it holds afterwards is applied
    // together with the settings.
    std::u16string chosen = controller_.CurrentConfigFilePath();
    bool rewrite = false;
    config::ConfigLoadResult load;
    const ConfigLoadFailureChoice choice =
        HandleConfigLoadFailure(controller_.GetLocalConfigFilePath(), chosen,
                                "the password was entered incorrectly too many times", settings, chosen, &rewrite, &load);
    if (choice == ConfigLoadFailureChoice::Exit) {
        // The close is posted, so this function returns Exit to its caller before the window
        // starts to close.
        if (MainWindow* window = controller_.GetMainWindow()) ::PostMessageW(window->Window(), WM_CLOSE, 0, 0);
        return IConsoleOpenHost::LoadFailureChoice::Exit;
    }
    // Applied before the save is queued, so the controller already has the new settings when the
    // save is requested.
    controller_.ApplyLoadedSettings(std::move(settings), chosen);
    if (rewrite) controller_.QueueSettingsSave();
    ApplicationController::ReportLoadWarnings(load.loadIssues, load.checkIssues);
    return IConsoleOpenHost::LoadFailureChoice::Continue;
}

void ConsoleShellHost::StopAllActions() {
    if (MainWindow* window = controller_.GetMainWindow()) window->Post(MainWindowMessage::StopAllActions, 0, 0);
}

void ConsoleShellHost::RunConsoleScript(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) {
    // Without an input service the script does not run and printSink is never called.
    if (!controller_.inputService_) return;
    controller_.inputService_->Runner()->RunAction(body, config::TriggerContext(), std::move(printSink), true, std::nullopt);
}

std::shared_ptr<const config::Settings> ConsoleShellHost::Settings() { return controller_.SharedSettingsSnapshot(); }

// A stream other than kSystemStream changes the user message action.
void ConsoleShellHost::SetMessageAction(int stream, config::MessageAction action, const config::SecurePasswordBuffer& password) {
    controller_.UpdateSettings([&](config::Settings& settings) {
        (stream == base::kSystemStream ? settings.general.system_message_action : settings.general.user_message_action) = action;
    });
    controller_.QueueSettingsSave(&password);
}

void ConsoleShellHost::ShowConfigHelp(int topic) { controller_.configChannel_->ShowConfigHelp(topic); }

std::vector<PluginDocEntry> ConsoleShellHost::FetchPluginBuiltinDocs(std::string_view culture) {
    // The acquire load makes visible what a thread wrote before publishing the pointer with a
    // release store.
    PluginProcessSupervisor* supervisor = ProcessPluginSupervisor().load(std::memory_order_acquire);
    std::vector<PluginDocEntry> docs;
    if (!supervisor) return docs;
    for (PluginBuiltinDocs& plugin : supervisor->FetchPluginBuiltinDocs(culture)) {
        for (PluginDocEntry& entry : plugin.entries) {
            // The plugin's prefix replaces any category the entry came with, and the result is one
            // flat list in plugin order: two plugins with 2 and 3 entries give 5.
            entry.category = plugin.prefix;
            docs.push_back(std::move(entry));
        }
    }
    return docs;
}

}  // namespace vn::app
