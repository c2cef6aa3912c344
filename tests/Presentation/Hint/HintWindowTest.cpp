/*
 * Drives the hint presenter through its whole life, from request through show delay to fade and
 * hide, without a real window or real time. A request such as ShowHint or FadeOutHint is only
 * stored and wakes the surface; ProcessRequest then acts on it, and OnTimer carries delays and
 * fades onward. The fake surface records timers, alphas and visibility, while the test moves the
 * clock by hand. A test must therefore advance now before it fires a timer, as remaining times are
 * worked out from that clock.
 */
#include "Presentation/Hint/HintWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// Records what the presenter asks of its window; the tests fire the timers themselves.
class FakeSurface final : public IHintSurface {
public:
    bool HasWindow() const override { return hasWindow; }
    // Only counts the call and does not process anything, so a test must call ProcessRequest
    // itself. The count shows whether a request was passed on or dropped early.
    bool Wake() override {
        ++wakes;
        return true;
    }
    // Setting a timer again replaces its interval. Entries do not expire or fire; one stays until
    // KillTimer, so a missing entry proves that the presenter stopped it.
    void SetTimer(HintTimer timer, std::uint32_t ms) override { timers[timer] = ms; }
    void KillTimer(HintTimer timer) override { timers.erase(timer); }
    bool IsVisible() const override { return visible; }
    void Hide() override { visible = false; }
    void SetAlpha(std::uint8_t value) override { alphas.push_back(value); }
    void ApplySettings(const config::HintWindowSettings&) override {}
    void LayoutAndShow(std::u16string_view, std::u16string_view action, std::u16string_view, input::ScreenPoint,
                       input::WindowHandle) override {
        visible = true;
        shownAction = std::u16string(action);
        ++shows;
    }

    bool hasWindow = true;
    bool visible = false;
    int wakes = 0;
    int shows = 0;
    std::u16string shownAction;
    std::map<HintTimer, std::uint32_t> timers;
    std::vector<std::uint8_t> alphas;
};

class HintWindowTest : public ::testing::Test {
protected:
    HintWindowTest() {
        auto owned = std::make_unique<FakeSurface>();
        // The presenter owns the surface; this raw pointer is for inspection and is valid only
        // while hints lives. As hints is declared last it is destroyed first, before the clock
        // value its lambda reads.
        surface = owned.get();
        hints = std::make_unique<HintWindow>(std::move(owned), [this] { return now; });
    }
    void Apply(config::HintWindowSettings settings) { hints->ApplySettings(settings); }
    // Makes a request and handles it at once. Tests that need a request left pending call the
    // presenter directly.
    void Show(std::int32_t stroke, std::u16string_view action, std::int32_t points = 10, bool show = true) {
        hints->ShowHint(stroke, show, u"Group", action, u"", {10, 10}, nullptr, points);
        hints->ProcessRequest();
    }
    std::chrono::steady_clock::time_point now{};
    FakeSurface* surface = nullptr;
    std::unique_ptr<HintWindow> hints;
};

TEST_F(HintWindowTest, WaitsForEnoughPoints) {
    config::HintWindowSettings settings;
    settings.min_points_before_show = 5;
    Apply(settings);
    // The minimum is inclusive: 3 and 4 points stay below 5, and the fifth point shows the hint.
    for (const std::int32_t points : {3, 4}) {
        Show(1, u"Copy", points);
        EXPECT_EQ(surface->shows, 0) << points;
    }
    Show(1, u"Copy", 5);
    EXPECT_EQ(surface->shows, 1);
    // Point counts are compared unsigned: a negative count is a large one.
    surface->visible = false;
    Show(2, u"Paste", -1);
    EXPECT_EQ(surface->shows, 2);
}

TEST_F(HintWindowTest, ShowDelayKeepsItsStartForTheSameHintAndRestartsForAnother) {
    config::HintWindowSettings settings;
    settings.show_delay_ms = 400;
    Apply(settings);
    Show(1, u"Copy");
    EXPECT_EQ(surface->timers.at(HintTimer::ShowDelay), 400u);
    // A repeated request for the same hint gets only the rest of the delay, 400 - 100 = 300 and
    // then 100, so steady mouse movement cannot keep pushing the hint back.
    now += 100ms;
    Show(1, u"Copy");
    EXPECT_EQ(surface->timers.at(HintTimer::ShowDelay), 300u);
    now += 200ms;
    Show(1, u"Copy");
    EXPECT_EQ(surface->timers.at(HintTimer::ShowDelay), 100u);
    now += 100ms;
    hints->OnTimer(HintTimer::ShowDelay);
    EXPECT_EQ(surface->shows, 1);
    EXPECT_EQ(surface->timers.count(HintTimer::ShowDelay), 0u);

    // Another action text at 300 ms starts the delay again.
    surface->visible = false;
    // Starts a fresh delay for stroke 2; had it gone on for the new text, 100 ms would be left
    // instead of 400.
    Show(2, u"Copy");
    now += 300ms;
    Show(2, u"Paste");
    EXPECT_EQ(surface->timers.at(HintTimer::ShowDelay), 400u);
}

TEST_F(HintWindowTest, FadeKeepsTheBoxForTheDelayThenStepsTheAlphaDown) {
    Apply({});
    Show(1, u"Copy");
    ASSERT_TRUE(surface->visible);
    hints->FadeOutHint(1, 500, 300);
    hints->ProcessRequest();
    // State 1 is the wait before the fade, with the box at full alpha; state 2 is the fade itself,
    // stepped every 16 ms; 0 is no fade.
    EXPECT_EQ(hints->FadeState(), 1);
    EXPECT_EQ(surface->timers.at(HintTimer::Fade), 500u);
    now += 500ms;
    hints->OnTimer(HintTimer::Fade);
    EXPECT_EQ(hints->FadeState(), 2);
    EXPECT_EQ(surface->timers.at(HintTimer::Fade), 16u);
    // The step limit ends the loop if the box is never hidden. Steps 1 to 18 reach 288 ms and each
    // set an alpha; step 19, at 304 ms, is past the fade time and hides the box instead.
    for (int step = 1; surface->visible && step < 40; ++step) {
        now += 16ms;
        hints->OnTimer(HintTimer::Fade);
    }
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(hints->FadeState(), 0);
    ASSERT_EQ(surface->alphas.size(), 18u);  // 16 ms steps below 300 ms
    EXPECT_EQ(surface->alphas.front(), 204);  // 216 * (1 - 16/300)
    for (std::size_t i = 1; i < surface->alphas.size(); ++i) EXPECT_LT(surface->alphas[i], surface->alphas[i - 1]);
}

TEST_F(HintWindowTest, FadeWithoutTimeHidesRightAfterTheDelayAndZeroDelayWaitsOneMillisecond) {
    Apply({});
    Show(1, u"Copy");
    hints->FadeOutHint(1, 0, 0);
    hints->ProcessRequest();
    // A delay of 0 still goes through the timer, with 1 ms as the shortest interval.
    EXPECT_EQ(surface->timers.at(HintTimer::Fade), 1u);
    hints->OnTimer(HintTimer::Fade);
    hints->OnTimer(HintTimer::Fade);
    EXPECT_FALSE(surface->visible);
    EXPECT_TRUE(surface->alphas.empty());
}

TEST_F(HintWindowTest, StaleFadesAreIgnored) {
    Apply({});
    Show(1, u"Copy");
    const int wakes = surface->wakes;
    hints->FadeOutHint(2, 500, 300);  // another stroke
    EXPECT_EQ(surface->wakes, wakes);
    hints->HideHint(1);
    hints->ProcessRequest();
    EXPECT_FALSE(surface->visible);
    hints->FadeOutHint(1, 500, 300);  // after the hide
    // The one extra wake belongs to the hide. Neither the fade for another stroke nor the one
    // after the hide adds any, so a late fade cannot bring a finished hint back into play.
    EXPECT_EQ(surface->wakes, wakes + 1);
    hints->ProcessRequest();
    EXPECT_EQ(hints->FadeState(), 0);
}

TEST_F(HintWindowTest, ShowDuringAFadeHidesTheFadingBoxAndStartsFromTheDelay) {
    config::HintWindowSettings settings;
    settings.show_delay_ms = 200;
    Apply(settings);
    Show(1, u"Copy");
    now += 200ms;
    hints->OnTimer(HintTimer::ShowDelay);
    ASSERT_TRUE(surface->visible);
    hints->FadeOutHint(1, 0, 300);
    hints->ProcessRequest();
    hints->OnTimer(HintTimer::Fade);
    ASSERT_EQ(hints->FadeState(), 2);
    // The new hint does not take over the half-faded box: that is hidden, its timer is stopped,
    // and stroke 2 waits its full 200 ms.
    Show(2, u"Paste");
    EXPECT_EQ(hints->FadeState(), 0);
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->timers.count(HintTimer::Fade), 0u);
    EXPECT_EQ(surface->timers.at(HintTimer::ShowDelay), 200u);
}

TEST_F(HintWindowTest, AFadeBeforeTheDelayEndsNeverShowsTheHint) {
    config::HintWindowSettings settings;
    settings.show_delay_ms = 400;
    Apply(settings);
    Show(1, u"Copy");
    hints->FadeOutHint(1, 500, 300);
    hints->ProcessRequest();
    EXPECT_EQ(surface->timers.count(HintTimer::ShowDelay), 0u);
    EXPECT_EQ(hints->FadeState(), 0);
    // Windows can still deliver a timer message that was queued before the timer was killed, so a
    // late tick must do nothing.
    hints->OnTimer(HintTimer::ShowDelay);
    EXPECT_EQ(surface->shows, 0);
}

TEST_F(HintWindowTest, DisabledOrWindowlessShowsNothingAndHidesDoNoHarm) {
    config::HintWindowSettings settings;
    settings.enabled = false;
    Apply(settings);
    Show(1, u"Copy");
    hints->HideHint(1);
    hints->FadeOutHint(1, 10, 10);
    hints->ProcessRequest();
    EXPECT_EQ(surface->shows, 0);
    surface->hasWindow = false;
    Apply({});
    // Counted after the settings are applied, so that only the three requests below can change it.
    // Without a window they must not wake anything.
    const int wakes = surface->wakes;
    Show(1, u"Copy");
    hints->HideHint(1);
    hints->HideFadingHint();
    EXPECT_EQ(surface->wakes, wakes);
    EXPECT_EQ(surface->shows, 0);
}

TEST_F(HintWindowTest, BurstsAreHandledAsTheirLastRequestAndShowFalseHides) {
    Apply({});
    hints->ShowHint(1, true, u"G", u"First", u"", {}, nullptr, 10);
    // Replaces the pending request instead of queueing behind it, so one ProcessRequest shows
    // "Last" and "First" never appears.
    hints->ShowHint(1, true, u"G", u"Last", u"", {}, nullptr, 10);
    hints->ProcessRequest();
    hints->ProcessRequest();  // nothing pending
    EXPECT_EQ(surface->shows, 1);
    EXPECT_EQ(surface->shownAction, u"Last");
    Show(1, u"Last", 10, false);
    EXPECT_FALSE(surface->visible);
}

TEST_F(HintWindowTest, HideFadingHintEndsAPendingFadeOnly) {
    Apply({});
    Show(1, u"Copy");
    const int wakes = surface->wakes;
    hints->HideFadingHint();
    EXPECT_EQ(surface->wakes, wakes);
    hints->FadeOutHint(1, 500, 300);
    // The fade is still unprocessed here, yet it already counts as pending: the hide replaces it
    // and the box goes without waiting 500 ms.
    hints->HideFadingHint();
    hints->ProcessRequest();
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(hints->FadeState(), 0);
}

TEST_F(HintWindowTest, HideForCaptureHidesAShownOrFadingHintAndTheNextRequestShowsItAgain) {
    Apply({});
    const int idle = surface->wakes;
    hints->HideForCapture();  // nothing shown: nothing to do
    EXPECT_EQ(surface->wakes, idle);

    Show(1, u"Copy");
    ASSERT_TRUE(hints->WindowVisible());
    // Unlike a fade, this hide needs no stroke id. It leaves the stroke usable, so the same stroke
    // 1 can show its hint again afterwards.
    hints->HideForCapture();
    hints->ProcessRequest();
    EXPECT_FALSE(hints->WindowVisible());
    Show(1, u"Copy");  // the stroke goes on
    EXPECT_TRUE(hints->WindowVisible());

    hints->FadeOutHint(1, 500, 300);
    hints->ProcessRequest();
    // The fade is in its 500 ms wait here; the capture hide must reset its state as well as hide
    // the box.
    hints->HideForCapture();
    hints->ProcessRequest();
    EXPECT_FALSE(hints->WindowVisible());
    EXPECT_EQ(hints->FadeState(), 0);
}

}  // namespace
}  // namespace vn::app
