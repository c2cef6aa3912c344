// What plugins listening to action runs are told: the event code of each kind of trigger, the tokens,
// the outcome codes and the two messages byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Plugins/ActionRuns/ActionRunMessages.h"

namespace vn::app {
namespace {

using Code = ActionRunEventCode;
using config::TriggerKind;

// Turns a bare number into a window handle. The handles are only compared as numbers here, so no
// real window has to exist.
config::WindowHandle Handle(std::uintptr_t value) { return reinterpret_cast<config::WindowHandle>(value); }

// Each row sets a few fields of a default TriggerContext and names the event it must give.
// Together the rows fix which rule wins. The 13-character prefix Global_Event_ beats the kind for
// timers, plain buttons and plain wheels, so "Global_Event_MiddleClick" gives GlobalEvent. A held
// wheel button beats the prefix, so "Global_Event_WheelUp" then stays Wheel.
TEST(ActionRunMessages, EachTriggerKindHasItsCodeAndWindow) {
    const struct {
        const char* what;
        std::function<void(config::TriggerContext&)> arrange;
        // The window number is 0 in every row that sets no window field of its kind.
        ActionRunEvent event;
    } kRows[] = {
        {"a timer", [](auto& c) { c.action_name = u"Every minute"; }, {Code::Other, 0}},
        {"a global event", [](auto& c) { c.action_name = u"Global_Event_Load"; }, {Code::GlobalEvent, 0}},
        {"only the prefix's first 12", [](auto& c) { c.action_name = u"Global_Event"; }, {Code::Other, 0}},
        {"the whole prefix alone", [](auto& c) { c.action_name = u"Global_Event_"; }, {Code::GlobalEvent, 0}},
        {"a gesture", [](auto& c) { c.kind = TriggerKind::Gesture, c.gesture_window = Handle(0x10); }, {Code::Gesture, 0x10}},
        {"a button", [](auto& c) { c.kind = TriggerKind::MouseButton, c.mouse_window = Handle(0x20); }, {Code::MouseButton, 0x20}},
        {"a global button event",
         [](auto& c) { c.kind = TriggerKind::MouseButton, c.action_name = u"Global_Event_MiddleClick"; },
         {Code::GlobalEvent, 0}},
        {"a button chord",
         [](auto& c) { c.kind = TriggerKind::MouseButton, c.has_mouse_held_button = true, c.mouse_window = Handle(0x21); },
         {Code::ButtonChord, 0x21}},
        {"a button sequence",
         [](auto& c) {
             // A held button alone makes a ButtonChord; from_tap_sequence on top of it turns the
             // same trigger into a ButtonSequence, so the sequence flag has to be looked at first.
             c.kind = TriggerKind::MouseButton, c.has_mouse_held_button = true, c.from_tap_sequence = true;
         },
         {Code::ButtonSequence, 0}},
        {"a wheel", [](auto& c) { c.kind = TriggerKind::Wheel, c.wheel_window = Handle(0x30); }, {Code::Wheel, 0x30}},
        {"a global wheel event", [](auto& c) { c.kind = TriggerKind::Wheel, c.action_name = u"Global_Event_WheelUp"; },
         {Code::GlobalEvent, 0}},
        {"a wheel with a held button, whatever its name",
         [](auto& c) { c.kind = TriggerKind::Wheel, c.has_wheel_held_button = true, c.action_name = u"Global_Event_WheelUp"; },
         {Code::Wheel, 0}},
        {"an abbreviation", [](auto& c) { c.kind = TriggerKind::TextExpansion, c.expansion_window = Handle(0x40); },
         {Code::TextExpansion, 0x40}},
        {"a hotkey", [](auto& c) { c.kind = TriggerKind::Hotkey, c.hotkey_window = Handle(0x50); }, {Code::Hotkey, 0x50}},
        {"a hotkey with a held button", [](auto& c) { c.kind = TriggerKind::Hotkey, c.has_hotkey_held_button = true; },
         {Code::ButtonChord, 0}},
        {"a folder watch", [](auto& c) { c.kind = TriggerKind::FolderWatch; }, {Code::FolderWatch, 0}},
        {"a serial line", [](auto& c) { c.kind = TriggerKind::SerialMonitor; }, {Code::SerialMonitor, 0}},
        {"a plugin event", [](auto& c) { c.kind = TriggerKind::PluginEvent, c.plugin_event_window = Handle(0x60); },
         {Code::PluginEvent, 0x60}},
        {"an unknown kind", [](auto& c) { c.kind = static_cast<TriggerKind>(40); }, {Code::Other, 0}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        // A new context for each row keeps one row's kind, name or window from leaking into the
        // next.
        config::TriggerContext context;
        row.arrange(context);
        EXPECT_EQ(ClassifyActionRun(context), row.event);
    }
}

TEST(ActionRunMessages, TokensStartAtOneAndSkipZeroAfterTheWrap) {
    std::atomic<std::uint32_t> counter{0};
    EXPECT_EQ(TakeRunToken(counter), 1u);
    EXPECT_EQ(TakeRunToken(counter), 2u);
    // Places the counter just before its end: the next token is 0xFFFFFFFF, the one after would
    // wrap to 0, and 1 is given instead. No run therefore gets token 0.
    counter.store(0xFFFFFFFEu);
    EXPECT_EQ(TakeRunToken(counter), 0xFFFFFFFFu);
    EXPECT_EQ(TakeRunToken(counter), 1u);
}

TEST(ActionRunMessages, TheMessagesCarryTheirFieldsAndCutLongNamesOnACharacter) {
    std::string action(255, 'a');
    action += "\xC3\xA9";  // byte 256 is the second byte of this character
    action += std::string(43, 'b');
    ASSERT_EQ(action.size(), 300u);
    const std::vector<std::uint8_t> started = BuildActionStartedMessage(0x01020304, {Code::Hotkey, 0x1122334455667788}, action, "Gr");
    // The first two bytes are the length, left 0 until the size is known. Then come kind 0x6E,
    // version 2, the token and the window low byte first with the event code 1 between them, and
    // the lengths of the two names: 255 for the cut action and 2 for "Gr".
    std::vector<std::uint8_t> expected{0, 0, 0x6E, 2, 0x04, 0x03, 0x02, 0x01, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                       255, 0, 2, 0};
    // Only the 255 letters before the two-byte character are expected; neither of its bytes nor
    // the text after it is sent.
    expected.insert(expected.end(), action.begin(), action.begin() + 255);
    expected.insert(expected.end(), {'G', 'r'});
    // The length leaves out the 4 header bytes: 17 fixed bytes, 255 and 2 make 274, or 0x0112,
    // which is stored as 0x12, 0x01.
    const std::size_t payload = expected.size() - 4;
    expected[0] = static_cast<std::uint8_t>(payload);
    expected[1] = static_cast<std::uint8_t>(payload >> 8);
    EXPECT_EQ(started, expected);

    // Outcomes 0, 1 and 2 go out unchanged, while a value above them, such as 3 or 200, is sent as
    // 1. The payload length is 5: four token bytes and the outcome.
    for (const auto& [given, sent] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 1}, {200, 1}})
        EXPECT_EQ(BuildActionFinishedMessage(9, static_cast<std::uint8_t>(given)),
                  (std::vector<std::uint8_t>{5, 0, 0x6F, 2, 9, 0, 0, 0, static_cast<std::uint8_t>(sent)}))
            << given;
}

}  // namespace
}  // namespace vn::app
