#pragma once
// What the diagnostic console needs of the application shell, which lives above it. The shell's
// implementation reaches the controller; the Null one has no configuration, no main window and runs
// nothing (a console on it never opens).
// Thread: main, except where a member says otherwise.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Console/ConsoleOpening.h"
#include "Console/ScriptCompletion.h"
#include "Settings/Action.h"
#include "Settings/Settings.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::app {

class IConsoleHost {
public:
    virtual ~IConsoleHost() = default;
    // Any thread: the configuration path of the moment.
    virtual std::u16string ConfigPath() = 0;
    // Any thread: the lock of every password operation and protected-file load or save.
    virtual std::mutex& PasswordOperationMutex() = 0;
    // Loader thread: posts the loaded state to the main window; false (record kept) when the post failed.
    virtual bool PostStateLoaded(std::unique_ptr<ConsoleStateRecord>& record) = 0;
    // Any thread.
    virtual bool MainWindowExists() = 0;
    // Queues the job in the console state's slot of the save queue (a waiting one is replaced).
    virtual void QueueConsoleSave(std::function<void()> job) = 0;
    // The configuration load-failure flow after too many wrong passwords.
    virtual IConsoleOpenHost::LoadFailureChoice RunConfigLoadFailure() = 0;
    virtual void StopAllActions() = 0;
    // Runs the body on its own thread, allowed in Safe Mode, its printed lines going to printSink.
    virtual void RunConsoleScript(const config::ActionBody& body, std::function<void(std::u16string_view)> printSink) = 0;
    // Any thread: the published settings.
    virtual std::shared_ptr<const config::Settings> Settings() = 0;
    // Sets the stream's message action (1 System, else User) in a copy of the settings, publishes it and
    // queues a save of the configuration with the password (may be empty).
    virtual void SetMessageAction(int stream, config::MessageAction action, const config::SecurePasswordBuffer& password) = 0;
    // The configuration window's help; topic 1 is the script help.
    virtual void ShowConfigHelp(int topic) = 0;
    // Any thread, never the main one: the running plugins' builtins with their documentation in the
    // culture, each under its plugin's prefix. May take seconds per plugin.
    virtual std::vector<PluginDocEntry> FetchPluginBuiltinDocs(std::string_view culture) = 0;
};

}  // namespace vn::app
