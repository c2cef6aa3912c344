/*
 * Runs a global event's script on its own thread while the calling thread keeps handling window
 * messages. RunScriptWithMessagePump starts the run and wraps it in a host object, through which
 * WaitForPumpedScript pumps, waits in slices and asks the user. The outcome then decides who owns
 * the thread: this function, the runner, or nobody.
 */
#include "App/Win32/ScriptWithMessagePump.h"

#include <windows.h>

#include "App/Shell/PumpedScriptWait.h"
#include "App/Shell/StartupState.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/Win32/DialogHost.h"
#include "Scripting/PluginBuiltinProvider.h"

namespace vn::app {
namespace {

class MessagePumpHost final : public IPumpedScriptWaitHost {
public:
    MessagePumpHost(const scripting::ActionRun& run, const PumpedScriptTexts& texts) : run_(run), texts_(texts) {}

    void PumpMessages() override { (void)PumpPendingMessages(); }
    bool WaitForCompletion(std::chrono::milliseconds slice) override {
        // A run without a valid future counts as completed; wait_for on such a future is undefined
        // behaviour.
        if (!run_.completion.valid()) return true;
        return run_.completion.wait_for(slice) == std::future_status::ready;
    }
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    bool StartupAbortRequested() override { return IsStartupAborted(); }
    bool DialogsSuppressed() override { return dialogs::DialogsSuppressedOnCurrentThread(); }
    bool AskToKeepWaiting() override {
        const std::u16string caption = base::LoadLocalizedString(static_cast<unsigned>(texts_.caption), texts_.defaultCaption, 129);
        const std::u16string text = base::LoadLocalizedString(static_cast<unsigned>(texts_.text), texts_.defaultText, 513);
        MessageBoxOptions options;
        // Yes is both the default button and the result of cancelling, so giving up on the script
        // takes an explicit No.
        options.defaultButton = kResultYes;
        options.cancelResult = kResultYes;
        return ShowMessageBox(caption, text, MessageBoxButtonSet::YesNo, MessageBoxIcon::Warning, options) != kResultNo;
    }

private:
    // Both are references: the run and the texts must outlive the host, and the host must not be
    // used once the run has been moved away.
    const scripting::ActionRun& run_;
    const PumpedScriptTexts& texts_;
};

}  // namespace

bool PumpPendingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has taken the quit message off the queue. After posting it again the loop must
        // end, or the next peek would fetch the same request over and over.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

void AdoptActionRun(scripting::ActionRunner& runner, scripting::ActionRun run) { runner.AdoptRun(std::move(run)); }

void RunScriptWithMessagePump(scripting::ActionRunner& runner, const config::ActionBody& body,
                              std::chrono::milliseconds timeout, const PumpedScriptTexts& texts,
                              config::GlobalEventKind kind, bool ask) {
    // The plugin provider is asked only for engines that are not built in; without a provider for
    // the engine, nothing is started.
    if (!scripting::HasBuiltInEngine(body.engine)) {
        scripting::IPluginBuiltinProvider* provider = scripting::GetPluginBuiltinProvider();
        if (!provider || !provider->HasEngine(body.engine)) return;
    }
    config::TriggerContext trigger;
    trigger.action_name = config::GlobalEventActionName(kind);
    scripting::ActionRun run = runner.StartAction(body, std::move(trigger), {}, std::nullopt);
    // Stopping all actions reaches the awaited run too.
    if (run.thread.joinable()) runner.SetPumpedRunStopSource(run.thread.get_stop_source());

    MessagePumpHost host(run, texts);
    const bool loadScript = kind == config::GlobalEventKind::Load;
    const PumpedWaitOutcome outcome = WaitForPumpedScript(host, timeout, loadScript, ask);
    // Cleared before the run is moved, detached or destroyed, so the runner does not keep a stop
    // source for a wait that is over.
    runner.ClearPumpedRunStopSource();
    switch (outcome) {
        case PumpedWaitOutcome::Completed: break;  // its thread has ended; the run's destruction joins it
        case PumpedWaitOutcome::Adopted: AdoptActionRun(runner, std::move(run)); break;
        case PumpedWaitOutcome::Detached:
            // Destroying a joinable thread that has a stop source requests a stop and joins, which
            // would block the main thread on a script that may not end.
            if (run.thread.joinable()) run.thread.detach();
            break;
    }
}

}  // namespace vn::app
