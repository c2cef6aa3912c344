/*
 * Pins the record that describes what triggered an action, and the Context... functions that
 * derive a target window, position, button and other values from it. The record has fields for
 * several kinds of trigger side by side, and kind decides which of them count. The copy and move
 * tests start from ExpansionContext, whose boundary pointer is shared between copies, so they
 * follow its address and use count.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Settings/TriggerContext.h"

namespace vn::config {
namespace {

TEST(TriggerContext, Defaults) {
    const TriggerContext context;
    EXPECT_EQ(context.kind, TriggerKind::None);
    // The button has a usable value from the start, so the has_ flags, and not the button fields,
    // tell whether a held button exists.
    EXPECT_EQ(context.gesture_button, kButtonRight);
    EXPECT_TRUE(context.expansion_type_ending_key);
    EXPECT_EQ(context.expansion_case_form, 0);
    EXPECT_FALSE(context.expansion_boundary);
    EXPECT_TRUE(context.gesture_name.empty() && context.gesture_points.empty() && context.action_name.empty() &&
                context.application_group_name.empty() && context.plugin_event_values.empty());
    EXPECT_FALSE(context.has_mouse_held_button || context.has_wheel_held_button || context.has_hotkey_held_button ||
                 context.mouse_released || context.from_tap_sequence);
    EXPECT_EQ(context.gesture_window, nullptr);
    EXPECT_EQ(context.hotkey_virtual_key, 0u);
}

// The boundary belongs to the input side and is only shared here: a stand-in pointer that is never
// dereferenced, owned by a block whose share count the test can watch.
std::shared_ptr<input::PendingExpansionBoundary> StandInBoundary() {
    auto owner = std::make_shared<int>(0);
    // Joins the share count of the int with an address of another type, so releasing the last
    // share deletes the int and never touches the boundary type. The local owner ends with this
    // function, which leaves the returned pointer as the only share; the exact counts of 1 and 2
    // below rely on that.
    return {owner, reinterpret_cast<input::PendingExpansionBoundary*>(owner.get())};
}

// Sets a number, strings, a list and the shared pointer, because copying and moving treat them
// differently.
TriggerContext ExpansionContext() {
    TriggerContext context;
    context.kind = TriggerKind::TextExpansion;
    context.expansion_pattern = u"btw";
    context.expansion_typed_text = u"BTW";
    context.expansion_case_form = 2;
    context.expansion_boundary = StandInBoundary();
    context.gesture_points = {{1, 2}, {3, 4}};
    context.action_name = u"Expand";
    return context;
}

TEST(TriggerContext, CopiesShareTheBoundary) {
    // On the heap so that it can be destroyed before the copy, whose share must then keep the
    // boundary alive alone.
    auto source = std::make_unique<TriggerContext>(ExpansionContext());
    const TriggerContext copy(*source);
    EXPECT_EQ(copy.expansion_boundary.get(), source->expansion_boundary.get());
    EXPECT_EQ(copy.expansion_boundary.use_count(), 2);
    source.reset();
    ASSERT_TRUE(copy.expansion_boundary);
    EXPECT_EQ(copy.expansion_boundary.use_count(), 1);
    EXPECT_EQ(copy.expansion_typed_text, u"BTW");
}

TEST(TriggerContext, MovingEmptiesTheSource) {
    TriggerContext source = ExpansionContext();
    // The address is noted before the move, since the source's pointer is null afterwards.
    input::PendingExpansionBoundary* boundary = source.expansion_boundary.get();
    TriggerContext moved(std::move(source));
    EXPECT_EQ(moved.expansion_boundary.get(), boundary);
    EXPECT_EQ(moved.expansion_case_form, 2);
    EXPECT_EQ(moved.gesture_points.size(), 2u);
    EXPECT_FALSE(source.expansion_boundary);
    EXPECT_TRUE(source.gesture_points.empty());
    EXPECT_TRUE(source.expansion_typed_text.empty() && source.action_name.empty());
    EXPECT_EQ(source.expansion_case_form, 2);  // numbers are copied

    // Move assignment takes a different path from the construction above and has to hand over the
    // same pointer without leaving a share behind.
    TriggerContext target;
    target = std::move(moved);
    EXPECT_EQ(target.expansion_boundary.get(), boundary);
    EXPECT_FALSE(moved.expansion_boundary);
}

// Source and target are the same object here. Emptying the source after the transfer would wipe
// the points, the pattern and the boundary.
TEST(TriggerContext, MoveAssigningToItselfKeepsThePoints) {
    TriggerContext context = ExpansionContext();
    TriggerContext& alias = context;
    context = std::move(alias);
    EXPECT_EQ(context.gesture_points.size(), 2u);
    EXPECT_TRUE(context.expansion_boundary);
    EXPECT_EQ(context.expansion_pattern, u"btw");
}

TEST(TriggerContext, DerivedValues) {
    // A made-up handle that is only compared and never used as a real window.
    auto* const window = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234});
    TriggerContext gesture;
    gesture.kind = TriggerKind::Gesture;
    gesture.gesture_window = window;
    gesture.gesture_name = u"Swipe";
    // The length is the sum of the straight segments: (0,0) to (3,4) is 5 and (3,4) to (3,10) is
    // 6, so the row expects 11.
    gesture.gesture_points = {{0, 0}, {3, 4}, {3, 10}};
    TriggerContext single = gesture;
    // One point has no segment, so the length is 0. The position stays {0, 0} as well, which shows
    // that it is not taken from the gesture points.
    single.gesture_points = {{5, 5}};
    TriggerContext tap;
    tap.kind = TriggerKind::MouseButton;
    tap.mouse_button = kButtonX1;
    tap.mouse_held_button = kButtonX1;
    tap.has_mouse_held_button = true;
    tap.from_tap_sequence = true;
    tap.mouse_x = 10;
    tap.mouse_y = 20;
    // Gives the state "up"; without it a mouse button reports "down", as in the "global button"
    // row. Other kinds report an empty state.
    tap.mouse_released = true;
    TriggerContext globalButton;
    globalButton.kind = TriggerKind::MouseButton;
    globalButton.mouse_button = kButtonMiddle;
    globalButton.mouse_held_button = kButtonX2;  // ignored: no held button
    TriggerContext wheel;
    wheel.kind = TriggerKind::Wheel;
    // For a wheel trigger the position, window and gesture name come from its own wheel fields,
    // and there is no stroke button.
    wheel.wheel_x = -3;
    wheel.wheel_y = 7;
    wheel.wheel_gesture_name = u"Circle";
    wheel.wheel_window = window;
    TriggerContext hotkey;
    hotkey.kind = TriggerKind::Hotkey;
    hotkey.hotkey_held_button = kButtonLeft;
    // The flag makes the held button count as the stroke button; the wheel and folder rows, which
    // set no button, expect none.
    hotkey.has_hotkey_held_button = true;
    hotkey.hotkey_window = window;
    TriggerContext folder;
    // This kind has no text of its own here: the last row expects "None" from TriggerKindText.
    folder.kind = TriggerKind::FolderWatch;
    folder.gesture_window = window;  // another kind's field means nothing

    const struct {
        std::string_view name;
        // A reference, so the rows hold no copies and the contexts above must stay alive and
        // unchanged while the loop runs.
        const TriggerContext& context;
        WindowHandle target;
        ContextPoint position;
        std::optional<ButtonNumber> button;
        double length;
        std::u16string_view state;
        std::u16string_view gestureName;
        std::u16string_view kindText;
    } kCases[] = {
        {"gesture", gesture, window, {0, 0}, kButtonRight, 11.0, u"", u"Swipe", u"Gesture"},
        {"single point", single, window, {0, 0}, kButtonRight, 0.0, u"", u"Swipe", u"Gesture"},
        {"tap sequence", tap, nullptr, {10, 20}, kButtonX1, 0.0, u"up", u"", u"MouseButton"},
        {"global button", globalButton, nullptr, {0, 0}, kButtonMiddle, 0.0, u"down", u"", u"MouseButton"},
        {"wheel", wheel, window, {-3, 7}, std::nullopt, 0.0, u"", u"Circle", u"Wheel"},
        {"hotkey chord", hotkey, window, {0, 0}, kButtonLeft, 0.0, u"", u"", u"Hotkey"},
        {"folder watch", folder, nullptr, {0, 0}, std::nullopt, 0.0, u"", u"", u"None"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ContextTargetWindow(row.context), row.target);
        EXPECT_EQ(ContextEventPosition(row.context), row.position);
        EXPECT_EQ(ContextStrokeButton(row.context), row.button);
        EXPECT_DOUBLE_EQ(ContextGestureLength(row.context), row.length);
        EXPECT_EQ(ContextButtonState(row.context), row.state);
        EXPECT_EQ(ContextGestureName(row.context), row.gestureName);
        EXPECT_EQ(TriggerKindText(row.context.kind), row.kindText);
    }
}

}  // namespace
}  // namespace vn::config
