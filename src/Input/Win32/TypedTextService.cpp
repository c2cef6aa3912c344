/*
 * Connects typed-text tracking with the output it triggers. Start gives the tracker its queue,
 * patterns and list and hands it to the hook core; matches then arrive as requests at
 * OnPendingExpansionBoundary and ApplyAutocorrectMatch. Expansions go through the action runner,
 * corrections to typing threads of their own. Both entries require a started service and ready
 * hooks, and otherwise finish the request without the replacement. Stop detaches the tracker
 * before it waits for the threads.
 */
#include "Input/Win32/TypedTextService.h"

#include "Input/Autocorrect/AutocorrectDispatchAction.h"
#include "Input/Hooks/HookCore.h"
#include "Input/Hooks/Win32/HookProcedures.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/PendingExpansionBoundary.h"
#include "Input/RunTriggeredAction.h"
#include "Input/TextExpansion/TextExpansionDispatchAction.h"
#include "Input/TextOutput/Win32/ClipboardPasteOwner.h"

namespace vn::app {
namespace {

constexpr auto kTypingThreadStopLimit = std::chrono::milliseconds(500);

input::HookCore& Core() { return input::ProcessHookCore(); }

}  // namespace

// Members are initialised in declaration order, so nullProfile_ must stay declared before
// matchQueue_, and matchQueue_ before tracker_, as each is handed to the next.
TypedTextService::TypedTextService(scripting::ActionRunner& runner)
    : runner_(runner),
      matchQueue_(input::GetInputEventQueue(), input::PlatformTextTargetProbe(), nullProfile_),
      tracker_(input::PlatformKeyTranslator(), input::PlatformCharacterTypes(), matchQueue_) {}

TypedTextService::~TypedTextService() { Stop(); }

void TypedTextService::Start(std::shared_ptr<const config::Settings> settings,
                             std::shared_ptr<const input::ApplicationGroupIndex> index,
                             input::InputEventDispatcher& dispatcher) {
    settings_ = settings;
    // The constructor's queue holds the null profile, so it is rebuilt with the source set since
    // then; a profile set after this point does not reach the queue.
    matchQueue_ = input::TypedTextMatchQueue(input::GetInputEventQueue(), input::PlatformTextTargetProbe(), *profile_);
    matchQueue_.Publish(index, &tracker_);
    tracker_.SetQueue(matchQueue_);
    tracker_.LoadExpansionPatterns(*settings);
    tracker_.ConfigureAutocorrect(settings->autocorrect, list_);
    Core().Guard().SetTypingDelay(input::PublishedInterCharacterDelay());
    // Handed over only once the queue, patterns and autocorrect list are in place, so the core
    // does not receive a half-configured tracker.
    Core().SetTypedTextTracker(&tracker_);
    dispatcher.Append(std::make_unique<input::TextExpansionDispatchAction>(settings, index, *poster_, *profile_));
    dispatcher.Append(std::make_unique<input::AutocorrectDispatchAction>(settings, index, *poster_));
    started_ = true;
}

// A second call, such as the destructor's after an explicit stop, skips the detaching and only
// waits for the threads again.
void TypedTextService::Stop() {
    if (started_) {
        Core().SetTypedTextTracker(nullptr);
        matchQueue_.Publish(nullptr, nullptr);
        started_ = false;
    }
    threads_.StopAndWait(kTypingThreadStopLimit);
}

std::size_t TypedTextService::RunningTypingThreads() { return threads_.Running(); }

void TypedTextService::OnPendingExpansionBoundary(std::shared_ptr<PendingExpansionRequest> request) {
    if (!request) return;
    auto boundary = std::make_shared<input::PendingExpansionBoundary>(
        static_cast<input::BoundaryKind>(request->boundaryKind), request->boundaryCharacter, 0);
    // The boundary exists before this check so that a refused request can still be completed, with
    // no delay.
    if (!request->run || !request->run->body || !started_ || !hooksReady_) {
        boundary->Complete(std::chrono::milliseconds(0));
        return;
    }
    PendingExpansionRequest::Run& run = *request->run;
    boundary->eraseCount = run.eraseCount;
    boundary->typeBoundaryKey = run.context.expansion_type_ending_key;
    boundary->SetCaseForm(run.context.expansion_case_form);
    // The run's context shares this boundary, so its fields are filled first, while the context
    // has not yet been moved away below.
    run.context.expansion_boundary = boundary;
    input::RunTriggeredAction(runner_, run.before, *run.body, run.after, std::move(run.context), run.timeout, 0);
}

void TypedTextService::ApplyAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match) {
    if (!match) return;
    // A match made from a list that has since been replaced is refused too; its key is then typed
    // without the correction.
    if (!started_ || !hooksReady_ || !match->list || match->list != tracker_.List()) {
        input::TypeSwallowedKey(*match);
        return;
    }
    const config::AutocorrectSettings& autocorrect = tracker_.AutocorrectSettings();
    input::TypingSettings typing;
    typing.useClipboard = autocorrect.use_clipboard;
    typing.restoreClipboard = autocorrect.restore_clipboard;
    // Limits the setting to 0 to 5000 ms: -5 becomes 0 and 9000 becomes 5000.
    typing.restoreDelay = std::chrono::milliseconds(std::clamp(autocorrect.clipboard_restore_delay_ms, 0, 5000));
    typing.undoKeepsEnding = autocorrect.undo_keeps_ending;
    typing.delay = input::PublishedInterCharacterDelay();
    StartTypingThread(std::move(match), typing);
}

void TypedTextService::StartTypingThread(std::shared_ptr<AutocorrectMatch> match, const input::TypingSettings& settings) {
    // The thread gets its own copies of the pointer and the settings; the copy also leaves match
    // usable below when no thread starts.
    const bool started = threads_.Start([match, settings](std::stop_token stop) {
        input::ApplyCorrection(*match, settings, stop, input::Win32PasteOwnerFactory(), input::ProcessClipboardState());
    });
    // No thread: the swallowed key is typed at once, without the correction.
    if (!started) input::TypeSwallowedKey(*match);
}

bool TypedTextService::OnGuardTick() {
    const auto result = Core().Guard().Upkeep(std::chrono::steady_clock::now(), replayRunning_, input::CurrentInputSink());
    if (result.startReplayTimer) {
        if (HWND window = input::HookMainWindow()) ::PostMessageW(window, input::kHookPostsTypedOutputNotice, 1, 0);
    }
    return result.keepUpkeepTimer;
}

bool TypedTextService::ReplayHeldBackKeys() {
    return Core().Guard().ReplayHeldBackKeys(std::chrono::steady_clock::now(), input::CurrentInputSink());
}

}  // namespace vn::app
