/*
 * Checks the extension messages in both directions without a plugin or a channel. What the Build
 * functions return is compared with bytes ByteBuilder writes on its own, and payloads from the
 * testing helpers go through the Decode functions. A trigger passes through EngineRunContextFrom
 * first, which picks the fields of its kind and trims event values, and then through
 * BuildEngineRun, which refuses what does not fit. Tables of rows carry most cases, with
 * SCOPED_TRACE naming the row that fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Plugins/Extension/ExtensionWire.h"
#include "Plugins/Extension/ExtensionWireBytes.h"
#include "Settings/TriggerContext.h"

namespace vn::app::extension {
namespace {

using scripting::TypeCode;
using scripting::Value;
using testing::ByteBuilder;
using testing::Bytes;

// Sets the type alone and leaves the other fields at their defaults. The tests also use it
// directly for Any, a type that has no value to send.
WireValue Wire(TypeCode type) {
    WireValue value;
    value.type = type;
    return value;
}
// This helper and the four below set the type and the one field that belongs to it, so two wire
// values made the same way compare equal.
WireValue WireBool(bool flag) { auto v = Wire(TypeCode::Bool); v.boolValue = flag; return v; }
WireValue WireInteger(std::int64_t n) { auto v = Wire(TypeCode::Integer); v.integerValue = n; return v; }
WireValue WireReal(double d) { auto v = Wire(TypeCode::Real); v.realValue = d; return v; }
WireValue WireText(std::string t) { auto v = Wire(TypeCode::Text); v.text = std::move(t); return v; }
WireValue WireWindow(std::uint64_t h) { auto v = Wire(TypeCode::Window); v.window = h; return v; }

// Only the bits matter: the tests send the handle as a number and never use it as a window.
void* Handle(std::uintptr_t bits) { return reinterpret_cast<void*>(bits); }

// Fills a run context by hand, past EngineRunContextFrom, so a test can give the builder values
// that the conversion would have trimmed. The kind is the wire number, such as 0 for no trigger or
// 8 for a plugin event.
EngineRunContext Context(std::uint8_t kind, std::string action = "", std::string group = "") {
    EngineRunContext context;
    context.triggerKind = kind;
    context.actionName = std::move(action);
    context.applicationGroupName = std::move(group);
    return context;
}

config::PluginEventValue EventValue(config::PluginEventValue::Type type) {
    config::PluginEventValue value;
    value.type = type;
    return value;
}

// Repeats whole pieces, so a multi-byte character given as the piece is never split.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(ExtensionWire, HostMessagesMatchTheTablesByteForByte) {
    // Eight different bytes, so a swapped or lost byte shows in the comparison.
    const std::uint64_t window = 0x1122334455667788ull;
    // One argument of each type, in the order of the type codes 0 to 4. The text has five bytes
    // but three characters, which shows that its length field counts bytes.
    const WireValue arguments[] = {WireBool(true), WireInteger(-2), WireReal(1.5), WireText("\xC3\xA9t\xC3\xA9"),
                                   WireWindow(window)};
    const struct {
        const char* name;
        Bytes built;
        Bytes expected;
    } kRows[] = {
        {"BuiltinCall", BuildBuiltinCall(0x01020304u, 7, arguments),
         ByteBuilder()
             .U32(0x01020304u).U16(7).U8(5)
             .U8(0).U8(1)
             .U8(1).I64(-2)
             .U8(2).F64(1.5)
             .U8(3).Text("\xC3\xA9t\xC3\xA9")
             .U8(4).U64(window)
             .Message(0x3E)},
        {"BuiltinCall without arguments", BuildBuiltinCall(9, 0xFFFF, {}),
         ByteBuilder().U32(9).U16(0xFFFF).U8(0).Message(0x3E)},
        {"CallCancel", BuildCallCancel(0xA0B0C0D0u), ByteBuilder().U32(0xA0B0C0D0u).Message(0x40)},
        {"CallbackAnswer with a value", BuildCallbackAnswerValue(77, WireText("ok")),
         ByteBuilder().U32(77).U8(1).U8(3).Text("ok").Message(0x44)},
        {"CallbackAnswer with an error", BuildCallbackAnswerError(78, "no such window"),
         ByteBuilder().U32(78).U8(0).Text("no such window").Message(0x44)},
        // 1,023 bytes and a two-byte character: the character would straddle the limit, so it goes.
        {"CallbackAnswer error cut", BuildCallbackAnswerError(79, Repeat("a", 1023) + "\xC3\xA9" + "tail"),
         ByteBuilder().U32(79).U8(0).Text(Repeat("a", 1023)).Message(0x44)},
        {"EngineRun", BuildEngineRun(5, Context(0, "Act", "All"), "print 1"),
         ByteBuilder().U32(5).U8(0).Text("Act").Text("All").Text("print 1").Message(0x41)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.built, row.expected);
    }
}

// A builder signals refusal by returning no bytes at all, never a shortened message. The rows come
// mostly in pairs around a limit: the last size that fits and the first that does not.
TEST(ExtensionWire, BuildersRefuseWhatDoesNotFitOneMessage) {
    const std::vector<WireValue> sixteen(16, WireInteger(1));
    const std::vector<WireValue> seventeen(17, WireInteger(1));
    // Header 4, call id, index and count 7, text argument 3 + n: n = 32,754 fills 32,768 exactly.
    const std::vector<WireValue> fills{WireText(std::string(32754, 'x'))};
    // One byte more than the line above: 4 + 7 + 3 + 32,755 is 32,769.
    const std::vector<WireValue> overflows{WireText(std::string(32755, 'x'))};
    // The length field has 16 bits, so 65,536 would be written as 0 if the builder did not refuse
    // it.
    const std::vector<WireValue> overField{WireText(std::string(65536, 'x'))};
    const std::vector<WireValue> declaredOnly{Wire(TypeCode::Any)};
    // With these short names, everything before the script's own bytes takes 4 + 4 + 1 + 3 + 3 + 2
    // = 17 bytes. The row with 32,760 script bytes would thus need 32,777, although the script
    // fits its own length field.
    const EngineRunContext names = Context(0, "a", "g");
    EngineRunContext longName = names;
    longName.actionName = std::string(4097, 'n');
    EngineRunContext longestName = names;
    longestName.actionName = std::string(4096, 'n');
    EngineRunContext fiveValues = Context(8);
    // One value more than the four an event may carry. The builder refuses the fifth, whereas
    // EngineRunContextFrom drops it, as the plugin event row of the next test shows.
    fiveValues.pluginEventValues.assign(5, WireInteger(0));
    EngineRunContext longEventText = Context(8);
    // One byte over the 1,024 allowed for an event's text, and again refused here but cut by
    // EngineRunContextFrom.
    longEventText.pluginEventValues = {WireText(std::string(1025, 't'))};
    EngineRunContext anyEventValue = Context(8);
    anyEventValue.pluginEventValues = {Wire(TypeCode::Any)};
    const struct {
        const char* name;
        // The table holds the finished results, so the builders have run before the loop starts.
        Bytes built;
        bool expectBuilt;
    } kRows[] = {
        {"16 arguments", BuildBuiltinCall(1, 0, sixteen), true},
        {"17 arguments", BuildBuiltinCall(1, 0, seventeen), false},
        {"32,768 bytes", BuildBuiltinCall(1, 0, fills), true},
        {"32,769 bytes", BuildBuiltinCall(1, 0, overflows), false},
        {"text over its length field", BuildBuiltinCall(1, 0, overField), false},
        {"Any is no value", BuildBuiltinCall(1, 0, declaredOnly), false},
        {"context text of 4,096 bytes", BuildEngineRun(1, longestName, "s"), true},
        {"context text of 4,097 bytes", BuildEngineRun(1, longName, "s"), false},
        {"five event values", BuildEngineRun(1, fiveValues, "s"), false},
        {"event text of 1,025 bytes", BuildEngineRun(1, longEventText, "s"), false},
        {"event value of type Any", BuildEngineRun(1, anyEventValue, "s"), false},
        {"script over its length field", BuildEngineRun(1, names, std::string(65536, 's')), false},
        {"script over the message", BuildEngineRun(1, names, std::string(32760, 's')), false},
        {"answer over the message", BuildCallbackAnswerValue(1, WireText(std::string(40000, 'v'))), false},
        {"answer text over its field", BuildCallbackAnswerValue(1, WireText(std::string(70000, 'v'))), false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!row.built.empty(), row.expectBuilt);
        if (!row.built.empty()) {
            EXPECT_LE(row.built.size(), kMaxMessageSize);
        }
    }
    // Shows that the row really fills the message to the last byte; without this, a wrong sum in
    // the test could leave the limit itself untried.
    EXPECT_EQ(BuildBuiltinCall(1, 0, fills).size(), kMaxMessageSize);
}

// The kind-specific part of each trigger, written from the encoding table. Every row shares the call
// id 42, the names "Act" and "Grp" and the script "go".
TEST(ExtensionWire, EngineRunCarriesEachTriggerKindAsTheTableSays) {
    using config::TriggerKind;
    // Has bits set above the low 32, so a handle cut to four bytes would not match.
    const std::uintptr_t window = 0x0000123400005678ull;
    const std::string twoThousand = "ab" + Repeat("\xE2\x82\xAC", 666);  // 2,000 bytes of mostly euro signs
    ASSERT_EQ(twoThousand.size(), 2000u);

    const struct {
        const char* name;
        // Changes a context that already has its names; the loop sets them before calling this.
        std::function<void(config::TriggerContext&)> fill;
        // The version passed to EngineRunContextFrom. A plugin event is described in full for 2
        // but becomes kind 0 for 1.
        std::uint16_t version;
        std::function<void(ByteBuilder&)> expected;  // from the kind byte on, before the script
    } kRows[] = {
        {"none", [](auto&) {}, 2, [](ByteBuilder& b) { b.U8(0).Text("Act").Text("Grp"); }},
        {"gesture",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::Gesture;
             c.gesture_name = u"Circle";
             c.gesture_button = config::kButtonKey;  // the draw key travels as the right button
             // The signs are mixed and the numbers from here to the bounds all differ in size, so
             // a swapped pair or a lost sign would show.
             c.gesture_start_x = -1, c.gesture_start_y = 2, c.gesture_end_x = 3, c.gesture_end_y = -4;
             c.gesture_bounds_left = 5, c.gesture_bounds_top = 6, c.gesture_bounds_right = 7;
             c.gesture_bounds_bottom = 8;
             c.gesture_window = Handle(window);
             c.mouse_x = 99;  // another kind's field: not sent
         },
         2,
         [&](ByteBuilder& b) {
             // The kind byte 1 and the two names come first, as in every row; the gesture's own
             // fields follow. The 1 after "Circle" is the right button, which stands for the draw
             // key.
             b.U8(1).Text("Act").Text("Grp").Text("Circle").U8(1);
             b.I32(-1).I32(2).I32(3).I32(-4).I32(5).I32(6).I32(7).I32(8).U64(window);
         }},
        {"mouse button",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::MouseButton;
             // Travels as 4, and the release below as a 1 in the byte after it.
             c.mouse_button = config::kButtonX2;
             c.mouse_released = true;
             c.mouse_x = -30, c.mouse_y = 40;
             c.mouse_window = Handle(window);
         },
         2, [&](ByteBuilder& b) { b.U8(2).Text("Act").Text("Grp").U8(4).U8(1).I32(-30).I32(40).U64(window); }},
        {"wheel",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::Wheel;
             c.wheel_horizontal = true;
             // Sent as a signed 16-bit number, unlike the positions, which take 32 bits.
             c.wheel_delta = -120;
             c.wheel_x = 11, c.wheel_y = -12;
             c.wheel_window = Handle(window);
         },
         2, [&](ByteBuilder& b) { b.U8(3).Text("Act").Text("Grp").U8(1).I16(-120).I32(11).I32(-12).U64(window); }},
        {"text expansion",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::TextExpansion;
             c.expansion_pattern = u"btw";
             // Set only to show that it stays out: the expected bytes have the pattern and then
             // the window at once.
             c.expansion_typed_text = u"not sent";
             c.expansion_window = Handle(window);
         },
         2, [&](ByteBuilder& b) { b.U8(4).Text("Act").Text("Grp").Text("btw").U64(window); }},
        {"hotkey",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::Hotkey;
             c.hotkey_virtual_key = 0x41;
             // Three modifiers go in, yet the expected 0x9 has only two bits set: the mouse button
             // modifier is not passed on.
             c.hotkey_modifiers = config::kModifierCtrl | config::kModifierWin | config::kModifierMouseX1;
             c.hotkey_window = Handle(window);
         },
         2, [&](ByteBuilder& b) { b.U8(5).Text("Act").Text("Grp").U32(0x41).U16(0x9).U64(window); }},
        {"folder watch",
         [](config::TriggerContext& c) {
             c.kind = TriggerKind::FolderWatch;
             // The context holds UTF-16 and the wire UTF-8; the three texts follow each other with
             // only their lengths between them.
             c.watch_name = u"Inbox", c.watch_action = u"created", c.watch_path = u"C:\\In\\a.txt";
         },
         2, [](ByteBuilder& b) { b.U8(6).Text("Act").Text("Grp").Text("Inbox").Text("created").Text("C:\\In\\a.txt"); }},
        {"serial monitor",
         [](config::TriggerContext& c) {
             c.kind = TriggerKind::SerialMonitor;
             c.serial_monitor_name = u"Scale", c.serial_port_name = u"COM3", c.serial_line = u"12.5 kg";
         },
         2, [](ByteBuilder& b) { b.U8(7).Text("Act").Text("Grp").Text("Scale").Text("COM3").Text("12.5 kg"); }},
        {"plugin event: five values give four, a long text ends on a whole character",
         [&](config::TriggerContext& c) {
             c.kind = TriggerKind::PluginEvent;
             c.plugin_event_source = u"weather", c.plugin_event_name = u"rain";
             using Type = config::PluginEventValue::Type;
             // Five values of one type to begin with; the lines below replace all but the first,
             // so that the four sent have four different types.
             c.plugin_event_values.assign(5, EventValue(Type::Bool));
             c.plugin_event_values[0].bool_value = true;
             c.plugin_event_values[1] = EventValue(Type::Text);
             // 2,000 bytes against a limit of 1,024, so this text has to be cut.
             c.plugin_event_values[1].text_value = base::Utf8ToUtf16(twoThousand);
             c.plugin_event_values[2] = EventValue(Type::Real);
             c.plugin_event_values[2].real_value = -0.25;
             c.plugin_event_values[3] = EventValue(Type::Window);
             c.plugin_event_values[3].window_value = Handle(window);
             // The fifth value: the expected count is 4 and nothing of this one is sent.
             c.plugin_event_values[4] = EventValue(Type::Integer);
             c.plugin_event_values[4].integer_value = 5;
             // Differs by one from the window among the values, so the two cannot be mistaken for
             // each other.
             c.plugin_event_window = Handle(window + 1);
         },
         2,
         [&](ByteBuilder& b) {
             b.U8(8).Text("Act").Text("Grp").Text("weather").Text("rain").U8(4);
             b.U8(0).U8(1);
             b.U8(3).Text(twoThousand.substr(0, 2 + 3 * 340));  // 1,022 bytes: 1,024 would split a sign
             b.U8(2).F64(-0.25);
             b.U8(4).U64(window);
             b.U64(window + 1);
         }},
        {"plugin event to a version-1 plugin",
         [&](config::TriggerContext& c) {
             // A version-1 plugin gets kind 0 and the two names. The source, the value and the
             // window set here must leave no trace in the message.
             c.kind = TriggerKind::PluginEvent;
             c.plugin_event_source = u"weather";
             c.plugin_event_values = {EventValue(config::PluginEventValue::Type::Integer)};
             c.plugin_event_window = Handle(window);
         },
         1, [](ByteBuilder& b) { b.U8(0).Text("Act").Text("Grp"); }},
        {"unknown kind",
         [&](config::TriggerContext& c) {
             // A kind without an encoding is sent as 0, and the gesture fields filled in below are
             // ignored with it.
             c.kind = static_cast<TriggerKind>(9);
             c.gesture_name = u"Circle";
             c.gesture_window = Handle(window);
         },
         2, [](ByteBuilder& b) { b.U8(0).Text("Act").Text("Grp"); }},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        config::TriggerContext context;
        context.action_name = u"Act";
        context.application_group_name = u"Grp";
        row.fill(context);
        // Builds the expected message in wire order: the call id, the row's part from the kind
        // byte on, and the script last.
        ByteBuilder expected;
        expected.U32(42);
        row.expected(expected);
        expected.Text("go");
        EXPECT_EQ(BuildEngineRun(42, EngineRunContextFrom(context, row.version), "go"), expected.Message(0x41));
    }
}

// The draw key shares wire button 1 with the right button, and numbers without a button of their
// own, such as 6 and 255, fall back to 0, the left one.
TEST(ExtensionWire, ButtonsMapToTheFiveWireButtons) {
    const struct {
        config::ButtonNumber button;
        std::uint8_t wire;
    } kRows[] = {{config::kButtonLeft, 0}, {config::kButtonRight, 1}, {config::kButtonMiddle, 2},
                 {config::kButtonX1, 3},   {config::kButtonX2, 4},    {config::kButtonKey, 1},
                 {6, 0},                   {255, 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.button));
        // The same button is tried through both kinds because each reads its own field,
        // gesture_button or mouse_button, yet both end in mouseButton.
        config::TriggerContext gesture;
        gesture.kind = config::TriggerKind::Gesture;
        gesture.gesture_button = row.button;
        EXPECT_EQ(EngineRunContextFrom(gesture).mouseButton, row.wire);
        config::TriggerContext mouse;
        mouse.kind = config::TriggerKind::MouseButton;
        mouse.mouse_button = row.button;
        EXPECT_EQ(EngineRunContextFrom(mouse).mouseButton, row.wire);
    }
}

// A decoder must use up the payload exactly: one byte too many is refused just like one too few.
// Each refusal shows as an empty optional.
TEST(ExtensionWire, DecodersKeepEveryLimitAndEndExactly) {
    using Decode = std::function<bool(const Bytes&)>;
    // The three decoders return different types; reducing each to accepted or refused lets one
    // table hold them all.
    const Decode result = [](const Bytes& p) { return DecodeCallResult(p).has_value(); };
    const Decode text = [](const Bytes& p) { return DecodeCallText(p).has_value(); };
    const Decode callback = [](const Bytes& p) { return DecodeCallbackRequest(p).has_value(); };
    // Both this and `less` change their own copy of a valid payload, so the added or missing byte
    // is the only thing wrong with it.
    const auto plus = [](Bytes bytes, std::uint8_t extra) {
        bytes.push_back(extra);
        return bytes;
    };
    const auto less = [](Bytes bytes) {
        bytes.pop_back();
        return bytes;
    };
    // Each refused row has one fault. Type code 9 is followed by eight bytes, so it is not refused
    // merely for being short, and the row "ok 2" goes on with a complete Integer. The limits
    // belong to the single field: a Text of 32,768 bytes is accepted although its payload has
    // 32,776.
    const struct {
        const char* name;
        // Refers to one of the three Decode objects above, which must live as long as the table.
        const Decode& decode;
        Bytes payload;
        bool accepted;
    } kRows[] = {
        {"error of 1,024 bytes", result, testing::CallResultError(1, std::string(1024, 'e')), true},
        {"error of 1,025 bytes", result, testing::CallResultError(1, std::string(1025, 'e')), false},
        {"empty error", result, testing::CallResultError(1, ""), true},
        {"Text of 32,768 bytes", result, testing::CallResultText(1, std::string(32768, 'v')), true},
        {"Text of 32,769 bytes", result, testing::CallResultText(1, std::string(32769, 'v')), false},
        {"one trailing byte", result, plus(testing::CallResultInteger(1, 5), 0), false},
        {"one byte short", result, less(testing::CallResultInteger(1, 5)), false},
        {"trailing byte after an error", result, plus(testing::CallResultError(1, "x"), 0), false},
        {"type code 5", result, ByteBuilder().U32(1).U8(1).U8(5).Payload(), false},
        {"type code 9", result, ByteBuilder().U32(1).U8(1).U8(9).U64(0).Payload(), false},
        {"ok 2", result, ByteBuilder().U32(1).U8(2).U8(1).I64(0).Payload(), false},
        {"Bool 2", result, ByteBuilder().U32(1).U8(1).U8(0).U8(2).Payload(), false},
        {"Bool 1", result, ByteBuilder().U32(1).U8(1).U8(0).U8(1).Payload(), true},
        {"Window", result, ByteBuilder().U32(1).U8(1).U8(4).U64(~0ull).Payload(), true},
        {"call id only", result, ByteBuilder().U32(1).Payload(), false},
        {"empty", result, Bytes{}, false},
        {"line of 4,096 bytes", text, testing::CallText(1, std::string(4096, 'l')), true},
        {"line of 4,097 bytes", text, testing::CallText(1, std::string(4097, 'l')), false},
        {"line with a trailing byte", text, plus(testing::CallText(1, "l"), 0), false},
        {"line length past the end", text, ByteBuilder().U32(1).U16(3).Raw("ab").Payload(), false},
        {"script of 32,768 bytes", callback, testing::CallbackRequest(1, 2, std::string(32768, 's')), true},
        {"script of 32,769 bytes", callback, testing::CallbackRequest(1, 2, std::string(32769, 's')), false},
        {"script with a trailing byte", callback, plus(testing::CallbackRequest(1, 2, "s"), 0), false},
        {"no call-back id", callback, ByteBuilder().U32(1).Text("s").Payload(), false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.decode(row.payload), row.accepted);
    }
}

TEST(ExtensionWire, DecodersGiveTheFieldsSent) {
    // The top bit of the call id is set, so an id read as a signed number or with its bytes
    // reversed would not match.
    const auto real = DecodeCallResult(ByteBuilder().U32(0xFEDCBA98u).U8(1).U8(2).F64(2.5).Payload());
    // Ends the test when decoding failed; the lines below read through the optional, which must
    // then hold a value.
    ASSERT_TRUE(real);
    EXPECT_EQ(real->callId, 0xFEDCBA98u);
    EXPECT_TRUE(real->ok);
    EXPECT_EQ(real->value, WireReal(2.5));
    // The two-byte character has to come through unchanged, as the decoder hands over the text as
    // UTF-8.
    const auto error = DecodeCallResult(testing::CallResultError(3, "bad \xC3\xA9"));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->ok);
    EXPECT_EQ(error->error, "bad \xC3\xA9");
    const auto line = DecodeCallText(testing::CallText(4, "hello"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->callId, 4u);
    EXPECT_EQ(line->line, "hello");
    const auto request = DecodeCallbackRequest(testing::CallbackRequest(5, 6, "return 1"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->callId, 5u);
    EXPECT_EQ(request->callbackId, 6u);
    EXPECT_EQ(request->script, "return 1");
}

// Checks both directions for each type, so a value that goes out and comes back stays what it was.
TEST(ExtensionWire, ScriptValuesKeepTheirTypeAcrossTheWire) {
    // The rows take values that a careless conversion loses: the smallest 64-bit integer, and
    // U+1F600, which is two units in UTF-16 but four bytes in UTF-8.
    const struct {
        const char* name;
        Value value;
        WireValue wire;
    } kRows[] = {
        {"Bool", Value::Bool(true), WireBool(true)},
        {"Integer", Value::Integer(std::numeric_limits<std::int64_t>::min()),
         WireInteger(std::numeric_limits<std::int64_t>::min())},
        {"Real", Value::Real(-1.25), WireReal(-1.25)},
        {"Text beyond the BMP", Value::Text(u"a\U0001F600"), WireText("a\xF0\x9F\x98\x80")},
        {"Window", Value::Window(static_cast<scripting::WindowHandle>(0xABCDull)), WireWindow(0xABCD)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToWireValue(row.value), row.wire);
        EXPECT_EQ(FromWireValue(row.wire), row.value);
    }
    // What a plugin sends is converted, never refused: ill-formed UTF-8 becomes U+FFFD.
    EXPECT_EQ(FromWireValue(WireText("a\xFF" "b")), Value::Text(u"a\uFFFDb"));
    // Any has no value of its own, so the script receives the Integer 0 instead of a failure.
    EXPECT_EQ(FromWireValue(Wire(TypeCode::Any)), Value::Integer(0));
}

// The limit counts bytes. If the cut would fall inside a character, the whole character goes: "ab"
// and a two-byte character cut to 3 gives "ab", while 4 keeps everything.
TEST(ExtensionWire, CutsEndOnWholeCharacters) {
    // The four-byte character is tried with its last byte missing, at limit 4, and complete, at 5.
    // The last row has no lead byte to step back to, so the cut stays at the limit instead of
    // emptying the text.
    const struct {
        std::string text;
        std::size_t limit;
        std::string expected;
    } kRows[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"ab\xC3\xA9", 3, "ab"},
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"a\xE2\x82\xAC", 2, "a"},
        {"a\xE2\x82\xAC", 3, "a"},
        {"a\xF0\x9F\x98\x80z", 4, "a"},
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},  // stray continuation bytes: no character to keep whole
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.text + " / " + std::to_string(row.limit));
        EXPECT_EQ(CutUtf8(row.text, row.limit), row.expected);
    }
}

}  // namespace
}  // namespace vn::app::extension
