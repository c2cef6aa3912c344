#pragma once
// The hook manager's typed-text side: the tracker the keyboard hook feeds, the queueing operations it
// calls, the two dispatch links of the input chain (text expansion, autocorrect), the main-thread
// bodies of WM_APP+0x07 and +0x26, the typing threads of autocorrect, and the bodies of the typing
// guard's timers 8 and 9.
//
// Thread: main, except the typing threads it starts (each owns its correction).
#include <windows.h>

#include <memory>

#include "Input/ApplicationGroupIndex.h"
#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/InputEventDispatcher.h"
#include "Input/TextExpansion/TypedTextRequests.h"
#include "Input/TextOutput/TextInjector.h"
#include "Input/TextOutput/TypingThreads.h"
#include "Input/TypedText/TypedTextMatchQueue.h"
#include "Input/TypedText/TypedTextTracker.h"
#include "Scripting/Actions/ActionRunner.h"

namespace vn::app {

class TypedTextService {
public:
    explicit TypedTextService(scripting::ActionRunner& runner);
    ~TypedTextService();
    TypedTextService(const TypedTextService&) = delete;
    TypedTextService& operator=(const TypedTextService&) = delete;

    // Set by the shell before the first start; the poster and profile must outlive the service.
    void SetPoster(input::ITypedTextPoster* poster) { poster_ = poster ? poster : &nullPoster_; }
    void SetProfileSource(const input::IActiveProfileSource* profile) { profile_ = profile ? profile : &nullProfile_; }
    void SetAutocorrectList(std::shared_ptr<const input::AutocorrectList> list) { list_ = std::move(list); }

    // Hook manager start: configures the tracker and appends the chain's links 3 and 4.
    void Start(std::shared_ptr<const config::Settings> settings, std::shared_ptr<const input::ApplicationGroupIndex> index,
               input::InputEventDispatcher& dispatcher);
    // Hook manager stop: the typing threads are asked to stop and waited for (500 ms at most).
    void Stop();
    // Stop all actions: the typing threads are asked to stop, with no wait.
    void RequestTypingStop() { threads_.RequestStopAll(); }
    void SetHooksReady(bool ready) { hooksReady_ = ready; }

    void OnPendingExpansionBoundary(std::shared_ptr<PendingExpansionRequest> request);
    void ApplyAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match);
    void ResetTypedText() { tracker_.Reset(); }

    // Timer 8: false when it can stop. Timer 9: false when no replay is pending any more.
    bool OnGuardTick();
    bool ReplayHeldBackKeys();
    void SetReplayRunning(bool running) { replayRunning_ = running; }

    input::TypedTextTracker& Tracker() { return tracker_; }
    std::size_t RunningTypingThreads();

private:
    void StartTypingThread(std::shared_ptr<AutocorrectMatch> match, const input::TypingSettings& settings);

    scripting::ActionRunner& runner_;
    input::NullTypedTextPoster nullPoster_;
    input::NullActiveProfileSource nullProfile_;
    input::ITypedTextPoster* poster_ = &nullPoster_;
    const input::IActiveProfileSource* profile_ = &nullProfile_;
    input::TypedTextMatchQueue matchQueue_;
    input::TypedTextTracker tracker_;
    std::shared_ptr<const input::AutocorrectList> list_;
    std::shared_ptr<const config::Settings> settings_;
    bool started_ = false;
    bool hooksReady_ = false;
    bool replayRunning_ = false;
    input::TypingThreads threads_;
};

}  // namespace vn::app
