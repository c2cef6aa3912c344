#pragma once
// The shell's side of the diagnostic console: the configuration path and password lock, the main
// window's posts, the save queue, the action runner and the settings of the controller.
// Thread: as IConsoleHost says.
#include "Console/IConsoleHost.h"

namespace vn::app {

class ApplicationController;

class ConsoleShellHost final : public IConsoleHost {
public:
    explicit ConsoleShellHost(ApplicationController& controller) : controller_(controller) {}

    std::u16string ConfigPath() override;
    std::mutex& PasswordOperationMutex() override;
    bool PostStateLoaded(std::unique_ptr<ConsoleStateRecord>& record) override;
    bool MainWindowExists() override;
    void QueueConsoleSave(std::function<void()> job) override;
    IConsoleOpenHost::LoadFailureChoice RunConfigLoadFailure() override;
    void StopAllActions() override;
    void RunConsoleScript(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) override;
    std::shared_ptr<const config::Settings> Settings() override;
    void SetMessageAction(int stream, config::MessageAction action, const config::SecurePasswordBuffer& password) override;
    void ShowConfigHelp(int topic) override;
    std::vector<PluginDocEntry> FetchPluginBuiltinDocs(std::string_view culture) override;

private:
    ApplicationController& controller_;
};

}  // namespace vn::app
