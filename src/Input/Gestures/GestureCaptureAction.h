#pragma once
// The first action of the input chain: everything that happens while a draw button is held. It collects
// the stroke's points, has the trail drawn and the live hint shown, recognises the gesture at the release
// and runs its action in the application group of the window under the stroke. With the button held it
// also fires chords (another button or a key) and wheel triggers; a click without movement starts or
// completes a tap sequence or is handed back to the application as an ordinary click. A press that was
// only meant as a press is handed back after the cancel time-out, or after some movement for
// combination-only buttons.
//
// The hook decides on the main thread which press starts a capture and swallows it; this action reaches
// the main thread only through posted records, never waiting for it.
//
// Thread: the input event worker (every IUserAction call); constructed and destroyed with its settings
// snapshot on the main thread. The stroke state needs no lock.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/DeadlineClock.h"
#include "Input/DeferredRunQueue.h"
#include "Input/Gestures/GestureRecognition.h"
#include "Input/Gestures/ShuffleStylePicker.h"
#include "Input/HandBackRecords.h"
#include "Input/Injection/HookSharedState.h"
#include "Input/Presenters/GesturePresenters.h"
#include "Input/TriggerLookup.h"
#include "Input/UserAction.h"

namespace vn::input {

// The records the capture hands to the main window (through its payload table, never as pointers).
// A post that fails drops the record: the hand-back then does not happen.
class ICaptureMainWindow {
public:
    virtual ~ICaptureMainWindow() = default;
    virtual void HandBackTap(const app::DrawButtonHandBack& record) = 0;               // WM_APP+0x03
    virtual void HandBackPress(const app::DrawButtonClickHandBack& record) = 0;        // WM_APP+0x04
    virtual void CompleteSwallowedKeyUps(std::vector<std::uint32_t> virtualKeys) = 0;  // WM_APP+0x05
    virtual void HandBackClickInPlace(const app::DrawButtonClickHandBack& record) = 0; // WM_APP+0x08
    virtual void EndTimedOutCapture(std::uint8_t button, std::int32_t captureSequence) = 0;  // WM_APP+0x25
};

// What the capture uses of the rest of the program; every member may be left empty (it is then not used).
struct GestureCaptureServices {
    app::IGesturePresenterSource* presenters = nullptr;
    IShuffleStylePicker* stylePicker = nullptr;      // nothing is picked when empty
    ICaptureMainWindow* mainWindow = nullptr;
    const IDeadlineClock* clock = nullptr;           // the steady clock when empty
    const IActiveProfileSource* profile = nullptr;   // no profile when empty
    // A matched gesture's run: the before, action and after bodies under the time-out, with the modifier word.
    std::function<void(const config::ActionBody* before, const config::ActionBody& body, const config::ActionBody* after,
                       config::TriggerContext context, std::chrono::milliseconds timeout, std::uint32_t modifierWord)>
        runTriggered;
    // A body at once (global events, a gesture found without a group).
    std::function<void(const config::ActionBody& body, config::TriggerContext context)> runNow;
    // How the chord, wheel and sequence queue runs a request.
    DeferredRunQueue::RunAndWait runDeferred;
    // Raised by every "stop all actions".
    std::function<std::uint32_t()> runGeneration;
    std::function<bool()> trainingActive;
    // Gesture training: the stroke's points replace the recorded one.
    std::function<void(std::vector<StrokePoint> points)> storeTrainingStroke;
    // A macro recording or a plugin preview is active: an expired tap runs no single-press action.
    std::function<bool()> tapActionsPaused;
    // The keys the hook sees held.
    std::function<KeySetSnapshot()> heldKeys;
    // Brings the window's root to the foreground when it is not there, then lets it settle.
    std::function<void(WindowHandle window)> focusRootWindow;
};

class GestureCaptureAction final : public IUserAction {
public:
    GestureCaptureAction(std::shared_ptr<const config::Settings> settings,
                         std::shared_ptr<const ApplicationGroupIndex> index, GestureCaptureServices services);
    // Cancels a stroke in progress (the hook manager stops): its trail and hint go, nothing runs.
    ~GestureCaptureAction() override;

    HandleResult OnEvent(const InputEvent& event) override;
    std::optional<InputTime> NextDeadline() override;
    void OnDeadline() override;

    // The hook manager stops: the stroke ends without running anything.
    void CancelStroke();

    // For tests.
    bool Capturing() const { return stroke_.capturing; }
    bool TapArmed() const { return tap_.armed; }

private:
    struct StrokeState {
        bool capturing = false;
        std::int32_t strokeId = 0;
        std::int32_t captureSequence = 0;
        WindowHandle window = nullptr;
        const config::ApplicationGroup* group = nullptr;
        config::ButtonNumber button = 0;
        std::int32_t styleId = 0;
        std::optional<config::RegionCell> cell;
        std::optional<config::RegionCell> globalCell;
        config::ModifierBits pressModifiers = 0;
        config::ModifierBits addedModifiers = 0;
        config::ModifierBits currentModifiers = 0;
        KeySetSnapshot heldAtPress;
        std::vector<std::uint32_t> swallowedKeyUps;
        InputTime startTime{};
        ScreenPoint startPoint;
        std::vector<StrokePoint> points;
        InputTime lastInput{};
        InputTime lastEvaluation{};
        bool trailBegun = false;
        bool drawing = false;
        bool evaluationStarted = false;
        bool evaluationPending = false;
        bool consumed = false;
        bool combinationOnly = false;
        std::array<std::int32_t, 2> wheelAccumulator{};  // vertical, horizontal
        std::optional<std::string> wheelGesture;         // remembered at the first wheel action
        TriggerHit lastMatch;
        std::string lastGestureId;
        const config::Action* shownAction = nullptr;
        bool shownWithEnoughPoints = false;
        bool hintHidden = false;
        std::shared_ptr<app::IGestureRenderer> renderer;
        std::shared_ptr<app::IHintPresenter> hints;
        std::vector<GestureTemplate> templates;
        std::vector<GestureTemplate> wheelTemplates;
        bool wheelTemplatesBuilt = false;
        bool anyWheelGestures = false;
    };

    // The armed first tap of a possible tap sequence.
    struct PendingTap {
        bool armed = false;
        config::ButtonNumber button = 0;
        ScreenPoint pressPoint;
        ScreenPoint releasePoint;
        WindowHandle window = nullptr;
        InputTime deadline{};
        std::uint32_t runGeneration = 0;
        std::int32_t captureSequence = 0;
        TriggerHit singlePress;
    };

    struct DelayedHintHide {
        std::shared_ptr<app::IHintPresenter> hints;
        std::int32_t strokeId = 0;
        InputTime deadline{};
    };

    InputTime Now() const;
    bool Training() const;
    ActiveProfile Profile() const;
    std::uint32_t CurrentGeneration() const;

    // The stroke (GestureCaptureStroke.cpp).
    void BeginStroke(const CaptureButtonEvent& press, InputTime time);
    bool PressInWindowZone(const CaptureButtonEvent& press) const;
    void BuildStrokeTemplates();
    void ComputeRegionCells();
    void TakePresenters();
    void OnStrokeMove(ScreenPoint point, InputTime time);
    void EvaluateStroke();
    void UpdateHint(ScreenPoint anchor);
    void OnStrokeKey(const CaptureKeyEvent& key, InputTime time);
    void OnStrokeButton(const CaptureButtonEvent& button);
    void OnStrokeWheel(const CaptureWheelEvent& wheel, InputTime time);
    void EndStroke(const CaptureButtonEvent& release, InputTime time);
    void RunGesture();
    void FinishHintAndTrail(bool matched);
    void HandBackStroke();
    void ResetStroke();
    void EndTrailIfBegun(bool matched);
    void HideStrokeHint();
    void RunGlobalEvent(config::GlobalEventKind kind, config::TriggerContext context);
    std::optional<std::chrono::milliseconds> CancelTimeout() const;
    ScreenPoint LastPoint() const;

    // Chords, wheel ticks and taps (GestureCaptureChords.cpp).
    bool KeyChord(const CaptureKeyEvent& key);
    bool ButtonChord(const CaptureButtonEvent& button);
    void RunChordAction(const TriggerHit& hit, config::ButtonNumber chordButton, bool focusFirst, ScreenPoint point);
    void ConsumeStroke();
    RunRequest BuildRunRequest(const TriggerHit& hit) const;
    void QueueRun(RunRequest request);
    void WheelTicks(const CaptureWheelEvent& wheel);
    void FireWheelTick(bool horizontal, bool positive, ScreenPoint point);
    const config::GestureDefinition* RecognizeForWheel();
    bool ChordBefore(ScreenPoint releasePoint);
    void HandleTap(const CaptureButtonEvent& release, InputTime releaseTime, bool training);
    void FlushPendingTap();
    void RunSequenceAction(const TriggerHit& hit, config::ButtonNumber first, config::ButtonNumber second,
                           WindowHandle window, ScreenPoint point);
    const config::ApplicationGroup* StrokeFallbackGroup() const;
    const config::GestureDefinition* FindDefinition(std::string_view id) const;

    const std::shared_ptr<const config::Settings> settings_;
    const std::shared_ptr<const ApplicationGroupIndex> index_;
    GestureCaptureServices services_;
    bool buttonChordsExist_ = false;
    bool keyChordsExist_ = false;
    bool wheelTriggersExist_ = false;
    bool wheelGestureTriggersExist_ = false;
    bool tapSequencesPossible_ = false;
    std::uint32_t drawButtonMask_ = 0;
    std::uint32_t combinationOnlyMask_ = 0;
    std::int32_t nextStrokeId_ = 0;
    ShuffleStyleChooser shuffle_;
    std::vector<std::int32_t> shuffleAllowed_;  // the renderer's renderer_shuffle list
    StrokeState stroke_;
    PendingTap tap_;
    std::optional<DelayedHintHide> delayedHide_;
    // Last: its worker runs requests that reach nothing of this object, but it must go first.
    std::unique_ptr<DeferredRunQueue> queue_;
};

// Whether the keyboard part of a hit's trigger is released around its run, as the modifier word carries it.
std::uint32_t TriggerModifierWord(const config::Trigger* trigger);

}  // namespace vn::input
