/*
 * Drives a GestureCaptureAction with hand-made mouse events and checks what it runs, what it hands
 * back and what it draws. The fixture wires the action to fakes: a clock moved by hand, a main
 * window and presenters that record calls, and lambdas that collect the actions it asks to run. A
 * test first changes the settings or the global group, then calls Build, then sends events,
 * because Build is what makes the index and the action from them. Deferred runs are collected
 * under a mutex and polled with Eventually; the other results are compared directly. A last test
 * checks the modifier word computed from a trigger.
 */
#include "Input/Gestures/GestureCaptureAction.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Input/FakeWindowFacts.h"
#include "Input/GroupTestSupport.h"
#include "Input/RunTriggeredAction.h"
#include "Support/Eventually.h"

namespace vn::input {
namespace {

using namespace std::chrono_literals;
using fakes::FakeHandle;

// Time stands still unless a test moves `now`. WaitUntil returns at once instead of blocking, so a
// time-out is tested by setting the clock and calling OnDeadline by hand.
class FakeClock final : public IDeadlineClock {
public:
    InputTime Now() const override { return now; }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, InputTime) const override {}
    InputTime now = InputTime{} + 1h;
};

// Kept apart from the fake window as a plain aggregate, so that a table-driven test can empty all
// the records between rows with `posted = {}`.
struct Posted {
    std::vector<app::DrawButtonHandBack> taps;
    std::vector<app::DrawButtonClickHandBack> presses;
    std::vector<app::DrawButtonClickHandBack> inPlace;
    std::vector<std::vector<std::uint32_t>> keyUps;
    int timedOut = 0;
};

class FakeMainWindow final : public ICaptureMainWindow {
public:
    explicit FakeMainWindow(Posted& posted) : posted_(posted) {}
    void HandBackTap(const app::DrawButtonHandBack& r) override { posted_.taps.push_back(r); }
    void HandBackPress(const app::DrawButtonClickHandBack& r) override { posted_.presses.push_back(r); }
    void CompleteSwallowedKeyUps(std::vector<std::uint32_t> keys) override { posted_.keyUps.push_back(std::move(keys)); }
    void HandBackClickInPlace(const app::DrawButtonClickHandBack& r) override { posted_.inPlace.push_back(r); }
    void EndTimedOutCapture(std::uint8_t, std::int32_t) override { ++posted_.timedOut; }

private:
    // A reference, not a copy: assigning a fresh Posted in a test resets the same object that this
    // window writes to. The referenced object must outlive the window.
    Posted& posted_;
};

// Records what the stroke's presenters were asked to do.
class FakePresenters final : public app::IGesturePresenterSource {
public:
    struct Renderer final : app::IGestureRenderer {
        void BeginTrail(std::int32_t, std::uint8_t, ScreenPoint, std::uint32_t, std::int32_t, std::int32_t style) override {
            ++begun;
            // Kept per trail, in order, so the shuffling test can compare the style of one stroke
            // after another.
            styles.push_back(style);
        }
        void AddSegment(ScreenPoint, ScreenPoint) override { ++segments; }
        void ClearTrail() override { ++cleared; }
        // Holds one entry per finished trail: true after a stroke that matched a gesture, false
        // after one that did not.
        void EndTrail(bool matched) override { ended.push_back(matched); }
        int begun = 0, segments = 0, cleared = 0;
        std::vector<bool> ended;
        std::vector<std::int32_t> styles;
    };
    struct Hints final : app::IHintPresenter {
        void ShowHint(std::int32_t, bool, std::u16string_view, std::u16string_view action, std::u16string_view, ScreenPoint,
                      WindowHandle, std::int32_t) override {
            // Makes an owned string from the view, since the text behind the view need not last
            // beyond this call.
            shown.emplace_back(action);
        }
        void HideHint(std::int32_t) override { ++hidden; }
        void FadeOutHint(std::int32_t, std::int32_t, std::int32_t) override {}
        std::vector<std::u16string> shown;
        int hidden = 0;
    };
    // Hands out the same renderer whatever the trail mode, so its counts add up over several
    // strokes and Builds; a test with rows resets the counts it checks.
    std::shared_ptr<app::IGestureRenderer> GetGestureRenderer(config::TrailMode) override { return renderer; }
    std::shared_ptr<app::IHintPresenter> GetHintPresenter() override { return hints; }
    std::shared_ptr<Renderer> renderer = std::make_shared<Renderer>();
    std::shared_ptr<Hints> hints = std::make_shared<Hints>();
};

config::Trigger WheelTrigger(config::WheelDirection direction) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::Wheel;
    trigger.wheel_direction = direction;
    return trigger;
}
// The second press decides the kind of trigger: SequenceTrigger(1, 1) is a double tap of button 1,
// while SequenceTrigger(1, std::nullopt) is a single press and leaves second_press at its default.
config::Trigger SequenceTrigger(config::ButtonNumber first, std::optional<config::ButtonNumber> second) {
    config::Trigger trigger;
    trigger.type = config::TriggerType::MouseSequence;
    trigger.first_press = first;
    trigger.two_presses = second.has_value();
    if (second) trigger.second_press = *second;
    return trigger;
}

// Holds everything the action is wired to and the helpers that feed it events. The constructor
// prepares one gesture, one action bound to it and one target window, but leaves the action
// unbuilt so that a test can still change the configuration.
class GestureCaptureTest : public ::testing::Test {
protected:
    GestureCaptureTest() {
        settings = std::make_shared<config::Settings>();
        config::GestureDefinition up;
        up.id = "g-up";
        up.name = "Up";
        // Screen y grows downwards, so going from y = 100 to y = 0 is an upward stroke, the same
        // direction that DrawUp takes.
        up.point_patterns = {{{0, 100}, {0, 50}, {0, 0}}};
        settings->gestures.push_back(up);
        settings->general.tap_sequence_window_ms = 300;
        for (auto& event : settings->global_events) {
            // Release and NoMatch get a body so that they run and show up in `now`; the other
            // global events are left as the settings have them.
            if (event.kind != config::GlobalEventKind::Release && event.kind != config::GlobalEventKind::NoMatch) continue;
            event.enabled = true;
            event.body = config::MakeActionBody("script", "x");
        }
        global = fakes::GlobalGroup();
        global.actions.push_back(fakes::MakeAction("Go up", {fakes::GestureTrigger("g-up")}));
        window = FakeHandle(1);
        // The window keeps the default rectangle, whose corner is at 0,0, and a null root, which
        // makes it its own root.
        facts.windows[window] = fakes::FakeWindow{u"Target", u"Edit", 7};
    }

    // Rebuilds the index and the action from the present settings, group and style picker. Call it
    // before sending events, and again after changing any of these. The recorded results are not
    // cleared here, so a test that builds more than once must reset those it compares.
    void Build() {
        settings->application_groups = {global};
        index = ApplicationGroupIndex::Build(settings, nullptr, false, facts);
        GestureCaptureServices services;
        services.presenters = &presenters;
        services.stylePicker = stylePicker;
        services.mainWindow = &mainWindow;
        services.clock = &clock;
        // Receives the stroke's gesture action. The whole context is kept because tests look at
        // the trigger kind, the names and the start and end points.
        services.runTriggered = [this](const config::ActionBody*, const config::ActionBody&, const config::ActionBody*,
                                       config::TriggerContext context, std::chrono::milliseconds, std::uint32_t) {
            triggered.push_back(std::move(context));
        };
        services.runNow = [this](const config::ActionBody&, config::TriggerContext context) {
            now.push_back(context.action_name);
        };
        // Receives the wheel, chord and tap-sequence runs. The lock is needed because a test polls
        // the list through Deferred() while a run may still be arriving.
        services.runDeferred = [this](const RunRequest& request, std::stop_token) {
            std::lock_guard lock(deferredMutex);
            deferred.push_back(request.context.action_name);
        };
        // This and the next lambda read the fixture's fields at the time of the call, so a test
        // can raise the generation or switch training on after Build.
        services.runGeneration = [this] { return generation; };
        services.trainingActive = [this] { return training; };
        services.storeTrainingStroke = [this](std::vector<StrokePoint> points) { trainingPoints = std::move(points); };
        // The new action is constructed before the old one is destroyed, because the assignment
        // releases the old pointer last. Tests that need the old one gone first call
        // action.reset().
        action = std::make_unique<GestureCaptureAction>(settings, index, services);
    }

    // Starts a new capture sequence number for the press; Release then carries the same number. It
    // takes the group from the index, so Build must have run.
    InputEvent Press(ScreenPoint point, config::ButtonNumber button = 1) {
        ++sequence;
        CaptureButtonEvent press{button, false, true, point, window, index->GlobalGroup(), 0, sequence};
        return {clock.now, press};
    }
    InputEvent Release(ScreenPoint point, config::ButtonNumber button = 1) {
        // Carries no window or group, unlike the press: the capture has to go by what it was given
        // when the button went down.
        return {clock.now, CaptureButtonEvent{button, true, false, point, nullptr, nullptr, 0, sequence}};
    }
    InputEvent Move(ScreenPoint point) { return {clock.now, CaptureMoveEvent{point}}; }
    InputEvent Wheel(std::int16_t delta) { return {clock.now, CaptureWheelEvent{delta, false, {500, 500}}}; }

    // The event already bears the clock's time when it gets here; the clock moves on afterwards,
    // so the next event is 10 ms later. Pass 0ms when a test compares a deadline with the time of
    // the press.
    void Send(const InputEvent& event, std::chrono::milliseconds advance = 10ms) {
        action->OnEvent(event);
        clock.now += advance;
    }
    void DrawUp() {
        Send(Press({500, 500}));
        // Ten moves of 20 px, from y = 480 to y = 300. With the press and the release that makes
        // 12 events over 120 ms of fake time.
        for (int y = 480; y >= 300; y -= 20) Send(Move({500, y}));
        Send(Release({500, 300}));
    }
    // The release comes 10 ms after the press at the same point, and the clock ends 20 ms on. Two
    // clicks in a row are thus well inside the 300 ms tap window.
    void Click() {
        Send(Press({500, 500}));
        Send(Release({500, 500}));
    }
    // Returns a copy made under the lock, so the caller can compare it after the lock is gone.
    std::vector<std::u16string> Deferred() {
        std::lock_guard lock(deferredMutex);
        return deferred;
    }

    // Build passes on this very object, not a copy, so an edit made after Build changes data that
    // the index and the action were given.
    std::shared_ptr<config::Settings> settings;
    config::ApplicationGroup global;
    fakes::FakeWindowFacts facts;
    std::shared_ptr<const ApplicationGroupIndex> index;
    WindowHandle window = nullptr;
    FakeClock clock;
    Posted posted;
    FakeMainWindow mainWindow{posted};
    FakePresenters presenters;
    // Null by default. Build copies the pointer into the services, so it must be set before Build.
    IShuffleStylePicker* stylePicker = nullptr;
    std::vector<config::TriggerContext> triggered;
    std::vector<std::u16string> now;
    std::mutex deferredMutex;
    std::vector<std::u16string> deferred;
    std::uint32_t generation = 1;
    bool training = false;
    std::vector<StrokePoint> trainingPoints;
    std::int32_t sequence = 0;
    // Declared last and so destroyed first, while the clock, the fakes, the mutex and the lists
    // that its services point to still exist. Keep it at the end.
    std::unique_ptr<GestureCaptureAction> action;
};

TEST_F(GestureCaptureTest, AnUpwardStrokeRunsItsGestureActionThenRelease) {
    Build();
    DrawUp();
    ASSERT_EQ(triggered.size(), 1u);
    EXPECT_EQ(triggered[0].kind, config::TriggerKind::Gesture);
    EXPECT_EQ(triggered[0].action_name, u"Go up");
    EXPECT_EQ(triggered[0].gesture_name, u"Up");
    EXPECT_EQ(triggered[0].gesture_start_y, 500);
    EXPECT_EQ(triggered[0].gesture_end_y, 300);
    // The Release event goes through runNow, the gesture action through runTriggered, which is why
    // they are found in different lists.
    EXPECT_EQ(now, std::vector<std::u16string>{u"Global_Event_release"});
    EXPECT_EQ(presenters.renderer->begun, 1);
    EXPECT_GT(presenters.renderer->segments, 0);
    EXPECT_EQ(presenters.renderer->ended, std::vector<bool>{true});
    EXPECT_TRUE(posted.taps.empty());
    EXPECT_FALSE(action->Capturing());
}

// What the capture asked the plugin host, and the answers it gives in turn.
class RecordingStylePicker final : public IShuffleStylePicker {
public:
    struct Call {
        std::string plugin;
        std::vector<std::int32_t> allowed;
        std::int32_t current;
        std::uint32_t random;
    };
    std::int32_t PickShuffleStyle(std::string_view plugin, std::span<const std::int32_t> allowed, std::int32_t current,
                                  std::uint32_t random) override {
        calls.push_back({std::string(plugin), {allowed.begin(), allowed.end()}, current, random});
        // The call is recorded first, so the n-th call gets the n-th answer. One call more than
        // there are answers throws std::out_of_range, which fails the test.
        return answers.at(calls.size() - 1);
    }
    std::vector<std::int32_t> answers;
    std::vector<Call> calls;
};

TEST_F(GestureCaptureTest, ShufflingAsksThePluginHostForEachStrokeWithTheLastPickAndTheNextRandomNumber) {
    settings->gesture_trail.draw_owner = config::PresentationOwner::Plugin;
    settings->renderer_plugin = "render";
    // With this stored value the picker is asked for a style; the fixed value 4 further down is
    // drawn without asking.
    settings->renderer_styles["render"] = 0xFFFFFFFFu;
    // The stored values are unsigned but reach the picker as signed 32-bit numbers: 0xFFFFFFFB is
    // 2^32 - 5, so it arrives as -5.
    settings->renderer_shuffle["render"] = {7, 0xFFFFFFFBu};  // a negative id as it is stored
    RecordingStylePicker picker;
    // The 0 in the middle stands for "nothing picked": the second trail is drawn with style 0, yet
    // the third call is still told that the current style is 9.
    picker.answers = {9, 0, 12};
    stylePicker = &picker;
    Build();
    for (int stroke = 0; stroke < 3; ++stroke) DrawUp();
    EXPECT_EQ(presenters.renderer->styles, (std::vector<std::int32_t>{9, 0, 12}));
    ASSERT_EQ(picker.calls.size(), 3u);
    // Nothing picked keeps the last pick.
    const std::int32_t currents[] = {0, 9, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(picker.calls[i].plugin, "render");
        EXPECT_EQ(picker.calls[i].allowed, (std::vector<std::int32_t>{7, -5}));
        EXPECT_EQ(picker.calls[i].current, currents[i]);
        EXPECT_GT(picker.calls[i].random, 0u);
        EXPECT_LT(picker.calls[i].random, 2147483647u);
    }
    // Each random number follows from the one before: multiply by 48271 and take the remainder by
    // 2^31 - 1. The product needs 64 bits; in 32 bits it would wrap and give another number.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(picker.calls[i].random, std::uint64_t{picker.calls[i - 1].random} * 48271 % 2147483647);

    // A fixed style is drawn as it is, without asking.
    settings->renderer_styles["render"] = 4;
    Build();
    DrawUp();
    EXPECT_EQ(presenters.renderer->styles.back(), 4);
    EXPECT_EQ(picker.calls.size(), 3u);
}

TEST(ShuffleStyleChooserTest, AZeroSeedStillMoves) {
    RecordingStylePicker picker;
    picker.answers = {3};
    // Both seeds are 0 modulo 2^31 - 1. A state of 0 would stay 0 under multiplication, so the
    // chooser starts from 1 instead.
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{2147483647}}) {
        ShuffleStyleChooser chooser(seed);
        EXPECT_EQ(chooser.State(), 1u);
    }
    ShuffleStyleChooser chooser(0);
    EXPECT_EQ(chooser.Choose(picker, "p", {}), 3);
    // One step from state 1 gives 1 * 48271. Choosing with an empty list of allowed styles still
    // asks the picker and moves the state.
    EXPECT_EQ(chooser.State(), 48271u);
    EXPECT_EQ(chooser.LastPick(), 3);
}

TEST_F(GestureCaptureTest, AStrokeNoTemplateKnowsRunsNoMatch) {
    Build();
    Send(Press({500, 500}));
    // A stroke to the right is a quarter turn away from the one template there is, so no gesture
    // action runs.
    for (int x = 520; x <= 700; x += 20) Send(Move({x, 500}));
    Send(Release({700, 500}));
    EXPECT_TRUE(triggered.empty());
    // The order matters here: NoMatch runs before Release, and Release runs even though nothing
    // matched.
    EXPECT_EQ(now, (std::vector<std::u16string>{u"Global_Event_no_match", u"Global_Event_release"}));
    EXPECT_EQ(presenters.renderer->ended, std::vector<bool>{false});
}

TEST_F(GestureCaptureTest, ClicksAreHandedBackAtOnce) {
    // The wobble moves 4 px away and back, and must still count as a click: no trail begins and
    // the tap is handed back with the point of the press.
    const struct {
        const char* name;
        std::vector<ScreenPoint> moves;
    } kRows[] = {{"a click", {}}, {"a 4-px wobble", {{504, 500}, {500, 500}}}};
    Build();
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // One action serves both rows, so the records of the row before must go; this also shows
        // that a click leaves the capture ready for the next press.
        posted = {};
        presenters.renderer->begun = 0;
        Send(Press({500, 500}));
        for (const ScreenPoint p : row.moves) Send(Move(p));
        Send(Release({500, 500}));
        ASSERT_EQ(posted.taps.size(), 1u);
        EXPECT_EQ(posted.taps[0].button, 1);
        EXPECT_EQ(posted.taps[0].pressPoint, (ScreenPoint{500, 500}));
        EXPECT_FALSE(posted.taps[0].check);
        EXPECT_EQ(presenters.renderer->begun, 0) << "no trail";
    }
    EXPECT_TRUE(triggered.empty());
}

TEST_F(GestureCaptureTest, HoldingStillHandsThePressBackAfterTheCancelTimeOut) {
    Build();
    // No advance, so clock.now is still the time stamped on the press and `pressed` can serve as
    // the base for the deadline.
    Send(Press({500, 500}), 0ms);
    const InputTime pressed = clock.now;
    ASSERT_EQ(action->NextDeadline(), pressed + 500ms);
    // One millisecond before the deadline OnDeadline must do nothing; exactly at the deadline, at
    // 500 ms, the press is handed back. The limit is therefore inclusive.
    clock.now = pressed + 499ms;
    action->OnDeadline();
    EXPECT_TRUE(posted.presses.empty());
    clock.now = pressed + 500ms;
    action->OnDeadline();
    ASSERT_EQ(posted.presses.size(), 1u);
    EXPECT_EQ(posted.presses[0].captureSequence, sequence);
    EXPECT_EQ(posted.presses[0].restorePoint, (ScreenPoint{500, 500}));
    EXPECT_FALSE(action->Capturing());
}

TEST_F(GestureCaptureTest, AMaximumDurationOfZeroSetsNoDeadline) {
    settings->general.max_capture_duration_ms = 0;
    // Without a cancel time-out the maximum duration is what is left to set a deadline. Zero then
    // means no limit, not a capture that ends at once.
    settings->general.cancel_timeout_ms.reset();
    Build();
    Send(Press({500, 500}));
    EXPECT_FALSE(action->NextDeadline());
    settings->general.max_capture_duration_ms = 10000;
    Build();
    Send(Press({500, 500}), 0ms);
    EXPECT_EQ(action->NextDeadline(), clock.now + 10000ms);
}

TEST_F(GestureCaptureTest, TrainingStoresThePointsAndRunsOnlyRelease) {
    Build();
    // Set after Build on purpose: the flag is asked for through a lambda, not copied into the
    // action.
    training = true;
    DrawUp();
    EXPECT_TRUE(triggered.empty());
    // The stroke is stored from the press point on. Neither the matching gesture action nor
    // NoMatch runs, but Release does.
    EXPECT_GE(trainingPoints.size(), 10u);
    EXPECT_EQ(trainingPoints.front(), (StrokePoint{500, 500}));
    EXPECT_EQ(now, std::vector<std::u16string>{u"Global_Event_release"});
}

TEST_F(GestureCaptureTest, FollowCursorShowsTheHintAtEveryEvaluation) {
    // The same stroke is drawn under both positions. Following the cursor shows the hint again as
    // the stroke goes on; at a fixed corner one showing is enough while the action stays the same.
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "follow_cursor" : "top_left");
        settings->hint_window.position = follow ? config::HintPosition::FollowCursor : config::HintPosition::TopLeft;
        presenters.hints->shown.clear();
        Build();
        DrawUp();
        if (follow) {
            EXPECT_GT(presenters.hints->shown.size(), 1u);
        } else {
            EXPECT_EQ(presenters.hints->shown.size(), 1u);
        }
        ASSERT_FALSE(presenters.hints->shown.empty());
        EXPECT_EQ(presenters.hints->shown.front(), u"Go up");
    }
}

TEST_F(GestureCaptureTest, WheelTicksFireOncePerWholeNotchAndConsumeTheStroke) {
    global.actions.push_back(fakes::MakeAction("Wheel up", {WheelTrigger(config::WheelDirection::Up)}));
    global.actions.push_back(fakes::MakeAction("Wheel down", {WheelTrigger(config::WheelDirection::Down)}));
    const struct {
        const char* name;
        std::vector<std::int16_t> deltas;
        std::size_t runs;
    } kRows[] = {{"two notches of 120", {120, 120}, 2}, {"four of 60", {60, 60, 60, 60}, 2}, {"+60 then -60", {60, -60}, 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        Build();
        {
            std::lock_guard lock(deferredMutex);
            deferred.clear();
        }
        triggered.clear();
        now.clear();
        Send(Press({500, 500}));
        for (const std::int16_t delta : row.deltas) Send(Wheel(delta));
        // After the wheel ticks the pointer still draws the upward stroke that would run "Go up",
        // which is how the test sees that a fired notch has consumed it.
        for (int y = 480; y >= 300; y -= 20) Send(Move({500, y}));
        Send(Release({500, 300}));
        ASSERT_TRUE(testing::Eventually([&] { return Deferred().size() == row.runs; }));
        // A consumed stroke is expected just where a notch has fired, so the row without runs
        // makes no claim about the gesture.
        if (row.runs > 0) {
            EXPECT_TRUE(triggered.empty()) << "a consumed stroke runs no gesture action";
            EXPECT_EQ(now, std::vector<std::u16string>{u"Global_Event_release"});
        }
        // Ends this row's action before the next row builds another and clears the lists, so the
        // two do not overlap.
        action.reset();
    }
}

TEST_F(GestureCaptureTest, TapSequences) {
    settings->general.tap_sequences_enabled = true;
    // The pair (1, 1) is what makes the first tap wait: until the window ends, it could still
    // become a double tap.
    global.actions.push_back(fakes::MakeAction("double", {SequenceTrigger(1, 1)}));
    global.actions.push_back(fakes::MakeAction("single", {SequenceTrigger(1, std::nullopt)}));
    Build();
    // A double tap runs the pair's action; nothing is handed back.
    Click();
    EXPECT_TRUE(action->TapArmed());
    Click();
    ASSERT_TRUE(testing::Eventually([&] { return Deferred() == std::vector<std::u16string>{u"double"}; }));
    EXPECT_TRUE(posted.taps.empty());
    EXPECT_FALSE(action->TapArmed());

    // A single tap waits for the window, then runs the single-press action.
    Click();
    ASSERT_TRUE(action->NextDeadline());
    // Jumps exactly to the end of the tap window; the single-press action runs only once
    // OnDeadline is called there.
    clock.now = *action->NextDeadline();
    action->OnDeadline();
    ASSERT_TRUE(testing::Eventually([&] { return Deferred() == std::vector<std::u16string>{u"double", u"single"}; }));

    // A tap armed before "stop all actions" is dropped silently at the next tap, which arms anew.
    Click();
    // The armed tap remembers the old generation. The next tap would otherwise complete the pair
    // and run "double" a second time; the count of 2 below shows that it does not.
    ++generation;
    Click();
    EXPECT_TRUE(action->TapArmed());
    EXPECT_TRUE(posted.taps.empty());
    EXPECT_EQ(Deferred().size(), 2u);
}

TEST_F(GestureCaptureTest, WithOnlyASinglePressTriggerATapRunsAtOnce) {
    settings->general.tap_sequences_enabled = true;
    global.actions.push_back(fakes::MakeAction("single", {SequenceTrigger(1, std::nullopt)}));
    Build();
    Click();
    // No trigger has a second press, so there is nothing to wait for and the tap is never armed.
    EXPECT_FALSE(action->TapArmed());
    ASSERT_TRUE(testing::Eventually([&] { return Deferred() == std::vector<std::u16string>{u"single"}; }));
    EXPECT_TRUE(posted.taps.empty());
}

TEST_F(GestureCaptureTest, APressInAWindowZoneIsHandedBackInPlaceWithoutAStroke) {
    config::ExclusionZone zone;
    // The window's corner is at 0,0, so distances from the window equal screen coordinates: the
    // press at 100,100 is inside the zone and the later stroke from 500,500 is outside.
    zone.anchor = config::ZoneAnchor::RelativeToWindow;
    zone.right = 200;
    zone.bottom = 200;
    zone.buttons = {1};
    global.exclusion_zones = {zone};
    Build();
    Send(Press({100, 100}));
    ASSERT_EQ(posted.inPlace.size(), 1u);
    EXPECT_EQ(posted.inPlace[0].button, 1);
    EXPECT_EQ(posted.inPlace[0].pressPoint, (ScreenPoint{100, 100}));
    EXPECT_EQ(posted.inPlace[0].captureSequence, sequence);
    // No point to restore is given, unlike the press handed back after holding still, which
    // carries one.
    EXPECT_FALSE(posted.inPlace[0].restorePoint);
    EXPECT_FALSE(action->Capturing());

    // Outside the zone the press starts a stroke as usual.
    DrawUp();
    EXPECT_EQ(posted.inPlace.size(), 1u);
    EXPECT_EQ(triggered.size(), 1u);
}

TEST_F(GestureCaptureTest, ChordTimingBeforeAndAfter) {
    constexpr config::ModifierBits kLeftHeld = 0x40;
    const struct {
        const char* name;
        config::TriggerTiming timing;
        bool leftHeldBeforePress;
        bool runs;
    } kRows[] = {
        {"before, left held first", config::TriggerTiming::Before, true, true},
        {"before, left pressed during", config::TriggerTiming::Before, false, false},
        {"after, left pressed during", config::TriggerTiming::After, false, true},
        {"after, left held first", config::TriggerTiming::After, true, false},
    };
    // Each row starts again from this copy. Without it the chord actions of earlier rows would
    // pile up in the group, and one with the other timing could run in a row that expects none.
    const config::ApplicationGroup plain = global;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        config::Trigger chord;
        chord.type = config::TriggerType::Chord;
        chord.chord_held_button = 1;
        chord.chord_button = 0;
        chord.chord_timing = row.timing;
        global = plain;
        global.actions.push_back(fakes::MakeAction("chord", {chord}));
        Build();
        {
            std::lock_guard lock(deferredMutex);
            deferred.clear();
        }
        posted = {};
        ++sequence;
        // Built by hand because Press always sends zero modifiers, while this test needs the left
        // button marked as already held in some rows.
        CaptureButtonEvent press{1, false, true, {500, 500}, window, index->GlobalGroup(),
                                 row.leftHeldBeforePress ? kLeftHeld : config::ModifierBits{0}, sequence};
        Send({clock.now, press});
        // In the other rows the left button goes down during the capture, which is what "after"
        // waits for and "before" does not accept.
        if (!row.leftHeldBeforePress)
            Send({clock.now, CaptureButtonEvent{0, false, false, {500, 500}, nullptr, nullptr, kLeftHeld, sequence}});
        Send(Release({500, 500}));
        if (row.runs) {
            ASSERT_TRUE(testing::Eventually([&] { return Deferred() == std::vector<std::u16string>{u"chord"}; }));
            EXPECT_TRUE(posted.taps.empty()) << "the chord's click is not handed back";
        } else {
            EXPECT_TRUE(Deferred().empty());
            EXPECT_EQ(posted.taps.size(), 1u) << "a click without a chord is handed back";
        }
        // Release runs once in every row, whether or not the chord ran.
        EXPECT_EQ(now, std::vector<std::u16string>{u"Global_Event_release"});
        now.clear();
        action.reset();
    }
}

}  // namespace
}  // namespace vn::input

namespace vn::input {
namespace {

// What a mouse trigger's run is told to lift: its keyboard modifiers, flagged for release only with
// release_and_restore; its mouse-button modifiers never.
TEST(TriggerModifierWordTest, KeyboardModifiersAreReleasedOnlyWithReleaseAndRestore) {
    constexpr auto kRelease = config::ModifierHandling::ReleaseAndRestore;
    constexpr auto kLeave = config::ModifierHandling::LeaveHeld;
    const config::ModifierBits ctrlAlt = config::kModifierCtrl | config::kModifierAlt;
    // Adds all the bits of the low 16 that are not keyboard modifiers, so the first row shows that
    // they are masked out of the word.
    const config::ModifierBits withButton = ctrlAlt | static_cast<config::ModifierBits>(~config::kKeyboardModifiers & 0xFFFF);
    const struct { config::TriggerType type; config::ModifierBits modifiers; config::ModifierHandling handling; std::uint32_t word; } kRows[] = {
        {config::TriggerType::Gesture, withButton, kRelease, ctrlAlt | kReleaseModifiersBit},
        {config::TriggerType::Chord, ctrlAlt, kRelease, ctrlAlt | kReleaseModifiersBit},
        {config::TriggerType::Wheel, ctrlAlt, kRelease, ctrlAlt | kReleaseModifiersBit},
        {config::TriggerType::MouseSequence, ctrlAlt, kRelease, ctrlAlt | kReleaseModifiersBit},
        {config::TriggerType::Chord, ctrlAlt, kLeave, ctrlAlt},
        {config::TriggerType::Gesture, withButton & ~config::kKeyboardModifiers, kRelease, 0},
    };
    for (const auto& row : kRows) {
        config::Trigger trigger;
        trigger.type = row.type;
        // The same value goes into the fields of all four trigger types, so a row needs only its
        // type to say which of them is read. The last row has no keyboard modifier left and gives
        // 0, without even the release flag.
        trigger.gesture_modifiers = trigger.chord_modifiers = trigger.wheel_modifiers = trigger.sequence_modifiers =
            row.modifiers;
        trigger.gesture_modifier_handling = trigger.chord_modifier_handling = trigger.wheel_modifier_handling =
            trigger.sequence_modifier_handling = row.handling;
        EXPECT_EQ(TriggerModifierWord(&trigger), row.word) << static_cast<int>(row.type);
    }
    EXPECT_EQ(TriggerModifierWord(nullptr), 0u);
}

}  // namespace
}  // namespace vn::input
