/*
 * Checks how a trigger table in TOML becomes a Trigger record, and how a record is written back as
 * a table. The reading tests pass rows to CheckReads, which compares whether the trigger was kept,
 * the resulting record and the formatted issues. Expected records for reading start from
 * ReadDefaults and get a small edit, while records for writing start from a fresh Trigger through
 * Make, because the two sets of defaults differ. Issues are compared as text of the form
 * code@path=value, so a row fixes the reported place and the quoted value as well as the kind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ActionPrinting.h"
#include "ConfigTestSupport.h"
#include "Settings/TriggerSection.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

// The ids 'g' and 'a' come back in the rendered path. The last field stays empty although trigger
// issues appear under "triggers.", so ReadTrigger adds that part itself; ReadModifierHandling,
// given the same location, reports directly under the action.
const IssueLocation kAction{IssueLocationKind::Action, "g", "a", ""};

// What a table holding only `type` and the required keys reads as: the reader's defaults for absent
// keys differ from a fresh record's (timing before, modifiers left held, final key passed on).
Trigger ReadDefaults(TriggerType type) {
    // Starting from a fresh record leaves the parts of the other trigger types at their initial
    // values, which is what the reader is expected to do with them too.
    Trigger trigger;
    trigger.type = type;
    // Modifier handling has a separate field for each type that supports it, so each case sets the
    // one the reader fills for that type.
    switch (type) {
        case TriggerType::Hotkey:
            trigger.hotkey.consume_final_key = false;
            trigger.hotkey.modifier_handling = ModifierHandling::LeaveHeld;
            break;
        case TriggerType::Gesture:
            // A fresh gesture record has timing Either, as the writing test shows, but a table
            // without a timing key reads as Before.
            trigger.gesture_timing = TriggerTiming::Before;
            trigger.gesture_modifier_handling = ModifierHandling::LeaveHeld;
            break;
        case TriggerType::MouseSequence: trigger.sequence_modifier_handling = ModifierHandling::LeaveHeld; break;
        // Text expansions take no modifiers, so there is no handling default to adjust.
        case TriggerType::TextExpansion: break;
        case TriggerType::Wheel: trigger.wheel_modifier_handling = ModifierHandling::LeaveHeld; break;
        // The chord timing is left at its fresh value. Rows with an unknown or unusable timing
        // therefore expect that value, unlike gestures, which expect Before.
        case TriggerType::Chord: trigger.chord_modifier_handling = ModifierHandling::LeaveHeld; break;
        case TriggerType::PluginEvent: break;
    }
    return trigger;
}

// Builds an expected record for the reading tests. The edit runs after the defaults, so a row
// spells out just the fields its table changes, and the edit's values win.
template <typename Edit>
Trigger Read(TriggerType type, Edit edit) {
    Trigger trigger = ReadDefaults(type);
    edit(trigger);
    return trigger;
}

// One table to read and its outcome. The issues are listed in the order the reader reports them,
// since the two vectors are compared element by element.
struct ReadCase {
    std::string toml;
    std::optional<Trigger> expected;  // nothing: the trigger is dropped
    std::vector<std::string> issues;
};

// Runs each row with a new record and a new issue list, so nothing carries over between rows. The
// contents of the record are not compared when the trigger is dropped.
void CheckReads(const std::vector<ReadCase>& cases) {
    for (const ReadCase& row : cases) {
        // The rows share the same EXPECT lines, so the traced TOML text is what tells which row
        // failed.
        SCOPED_TRACE(row.toml);
        Trigger trigger;
        ConfigIssueList issues;
        const bool kept = ReadTrigger(ParseToml(row.toml), trigger, issues, kAction);
        EXPECT_EQ(kept, row.expected.has_value());
        // Reading an empty optional would be undefined. When the two disagree, the check above has
        // already recorded the failure and there is no record to compare.
        if (kept && row.expected) {
            EXPECT_EQ(trigger, *row.expected);
        }
        // Issues are checked for dropped triggers as well, because the user still has to learn why
        // the trigger is gone.
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Starts with '@' so that the issue code can be put directly in front.
constexpr std::string_view kAt = "@application_groups['g'].actions['a'].triggers.";

// Issue(2, "key", "ctrlx") gives "2@application_groups['g'].actions['a'].triggers.key=ctrlx". In
// these rows code 1 goes with a value replaced by its default, 2 with a rejected value that drops
// the trigger, 3 with a required key that supplies nothing, and 5 with modifier names that were
// stripped.
std::string Issue(int code, std::string_view key, std::string_view value) {
    return std::to_string(code) + std::string(kAt) + std::string(key) + "=" + std::string(value);
}

// The type is matched exactly, so 'Hotkey' drops the trigger. A type or key that is no string is
// reported with an empty value, because there is no text to quote.
TEST(TriggerReading, TypeAndHotkey) {
    using enum TriggerType;
    // An unknown name for mode is reported and replaced by the default, while a mode of the wrong
    // kind, such as 1, is passed over silently. The key is stricter: 'ctrlx', an empty text, the
    // number 65 and '0x100000000', one past the 32-bit range, each drop the trigger, yet '0x0' is
    // accepted.
    CheckReads({
        {"key = 'a'", std::nullopt, {Issue(2, "type", "")}},
        {"type = 'Hotkey'\nkey = 'a'", std::nullopt, {Issue(2, "type", "Hotkey")}},
        {"type = 5\nkey = 'a'", std::nullopt, {Issue(2, "type", "")}},
        {"type = 'hotkey'\nkey = 'a'", Read(Hotkey, [](Trigger& t) { t.hotkey.key = 'A'; }), {}},
        {"type = 'hotkey'\nmodifiers = ['ctrl', 'mouseleft', 'wheelup']\nkey = 'F5'",
         Read(Hotkey, [](Trigger& t) { 
                  // 'mouseleft' and 'wheelup' are stripped and ctrl remains. One issue with an
                  // empty value covers both names.
                  t.hotkey.modifiers = kModifierCtrl;
                  // Function keys have consecutive virtual-key codes starting with F1 at 0x70, so
                  // F5 is 0x70 + 4 = 0x74.
                  t.hotkey.key = 0x74;
              }),
         {Issue(5, "modifiers", "")}},
        {"type = 'hotkey'\nmodifiers = ['win', 'shift', 'Alt', 3]\nkey = '0x1FF'\nmode = 'unregistered'\n"
         "consume_final_key = 1\nmodifier_handling = 'release_and_restore'\ngesture = 'ignored'",
         Read(Hotkey,
              [](Trigger& t) {
                  // The braces fill the fields in declaration order: modifiers, key, mode,
                  // final-key flag, handling. 'Alt' fails on its capital letter and 3 is no
                  // string, and both vanish without an issue. The number 1 counts as true for
                  // consume_final_key, and the gesture key means nothing to a hotkey.
                  t.hotkey = {kModifierWin | kModifierShift, 0x1FF, HotkeyMode::Unregistered, true,
                              ModifierHandling::ReleaseAndRestore};
              }),
         {}},
        {"type = 'hotkey'\nkey = 'enter'\nmode = 'Unregistered'\nconsume_final_key = 'yes'\nmodifier_handling = 'hold'",
         Read(Hotkey, [](Trigger& t) { t.hotkey.key = 0x0D; }),
         {Issue(1, "mode", "Unregistered"), Issue(1, "modifier_handling", "hold")}},
        {"type = 'hotkey'\nkey = '0x0'\nconsume_final_key = 0.0\nmode = 1", Read(Hotkey, [](Trigger&) {}), {}},
        // An issue raised before the drop stays.
        {"type = 'hotkey'\nmodifiers = ['mousex1']\nkey = 'ctrlx'", std::nullopt,
         {Issue(5, "modifiers", ""), Issue(2, "key", "ctrlx")}},
        {"type = 'hotkey'\nkey = ''", std::nullopt, {Issue(2, "key", "")}},
        {"type = 'hotkey'\nkey = 65", std::nullopt, {Issue(2, "key", "")}},
        {"type = 'hotkey'\nkey = '0x100000000'", std::nullopt, {Issue(2, "key", "0x100000000")}},
    });
}

// A missing or empty gesture drops the trigger before the other keys are looked at: the row with
// an empty gesture and timing 'x' reports the gesture alone.
TEST(TriggerReading, Gesture) {
    using enum TriggerType;
    CheckReads({
        {"type = 'gesture'\ngesture = 'g1'", Read(Gesture, [](Trigger& t) { t.gesture_id = "g1"; }), {}},
        {"type = 'gesture'", std::nullopt, {Issue(3, "gesture", "")}},
        {"type = 'gesture'\ngesture = ''\ntiming = 'x'", std::nullopt, {Issue(3, "gesture", "")}},
        {"type = 'gesture'\ngesture = 'g1'\nmodifiers = ['ctrl', 'mouseright', 'wheeldown']\ntiming = 'either'\n"
         "button = 'key'\nregion_cells = [{ row = 0, col = 3 }, 5, {}]\nmodifier_handling = 'release_and_restore'",
         Read(Gesture,
              [](Trigger& t) {
                  t.gesture_id = "g1";
                  // Gestures keep mouse and wheel modifiers, so no issue 5 is expected here,
                  // unlike for hotkeys, mouse sequences, wheels and chords.
                  t.gesture_modifiers = kModifierCtrl | kModifierMouseRight | kModifierWheelDown;
                  t.gesture_timing = TriggerTiming::Either;
                  // 'key' is an accepted button for a gesture; a press in a mouse sequence refuses
                  // it.
                  t.gesture_button = kButtonKey;
                  // Three entries give two cells. Row 0 is below the minimum, so it becomes 1 with
                  // an issue and column 3 stays; the 5 is no table and is skipped; the empty table
                  // becomes {1, 1} silently.
                  t.region_cells = {{1, 3}, {1, 1}};
                  t.gesture_modifier_handling = ModifierHandling::ReleaseAndRestore;
              }),
         {Issue(1, "region_cells.row", "0")}},
        {"type = 'gesture'\ngesture = 'g1'\ntiming = 'Before'\nbutton = 'pen'\n"
         "region_cells = [{ row = 256, col = -1 }, { row = 2.0, col = 255 }, { row = nan, col = 'x' }, { row = 2, col = 2 }]",
         Read(Gesture,
              [](Trigger& t) {
                  t.gesture_id = "g1";
                  // Cell numbers run from 1 to 255, and a bad one turns into 1 without discarding
                  // its cell. 256, -1 and nan are reported, row before column; the text 'x' is
                  // replaced silently, and 2.0 counts as 2. The timing 'Before' falls back to the
                  // default Before, so the record does not show it, but the issue does.
                  t.region_cells = {{1, 1}, {2, 255}, {1, 1}, {2, 2}};
              }),
         {Issue(1, "timing", "Before"), Issue(1, "button", "pen"), Issue(1, "region_cells.row", "256"),
          Issue(1, "region_cells.col", "-1"), Issue(1, "region_cells.row", "nan")}},
        {"type = 'gesture'\ngesture = 'g1'\nbutton = ''\nregion_cells = 'x'\ntiming = 'after'",
         Read(Gesture,
              [](Trigger& t) {
                  // An empty button name and a region_cells that is no array count as absent, so
                  // neither raises an issue.
                  t.gesture_id = "g1";
                  t.gesture_timing = TriggerTiming::After;
              }),
         {}},
    });
}

// The presses must be an array of one or two entries. An empty array or a plain text is treated as
// missing, while three entries are rejected with the count as the reported value. One unusable
// button drops the whole trigger instead of shortening the sequence.
TEST(TriggerReading, TapSequence) {
    using enum TriggerType;
    CheckReads({
        {"type = 'mouse_sequence'", std::nullopt, {Issue(3, "presses", "")}},
        {"type = 'mouse_sequence'\npresses = []", std::nullopt, {Issue(3, "presses", "")}},
        {"type = 'mouse_sequence'\npresses = 'x1'", std::nullopt, {Issue(3, "presses", "")}},
        {"type = 'mouse_sequence'\npresses = [{ button = 'x1' }, { button = 'x1' }, { button = 'x1' }]", std::nullopt,
         {Issue(2, "presses", "3")}},
        {"type = 'mouse_sequence'\npresses = [{ button = 'x1' }]",
         Read(MouseSequence,
              [](Trigger& t) {
                  // With a single press the second button repeats the first, and two_presses tells
                  // this apart from pressing the same button twice.
                  t.first_press = t.second_press = kButtonX1;
                  t.two_presses = false;
              }),
         {}},
        {"type = 'mouse_sequence'\npresses = [{ button = 'left' }, { button = 'right' }]\n"
         "modifiers = ['alt', 'mousemiddle']\nmodifier_handling = 'release_and_restore'",
         Read(MouseSequence,
              [](Trigger& t) {
                  // two_presses is not set here because it is already true in a fresh record,
                  // which the writer turns into two presses.
                  t.first_press = kButtonLeft;
                  t.second_press = kButtonRight;
                  t.sequence_modifiers = kModifierAlt;
                  t.sequence_modifier_handling = ModifierHandling::ReleaseAndRestore;
              }),
         {Issue(5, "modifiers", "")}},
        {"type = 'mouse_sequence'\npresses = [{ button = 'middle' }, { button = 'key' }]", std::nullopt,
         {Issue(2, "presses.button", "key")}},
        {"type = 'mouse_sequence'\npresses = [5]", std::nullopt, {Issue(2, "presses.button", "")}},
        {"type = 'mouse_sequence'\npresses = [{ button = 'X1' }]", std::nullopt, {Issue(2, "presses.button", "X1")}},
    });
}

// The pattern is required and must not be empty. Modifier keys in such a table are ignored, even
// with an invalid modifier_handling, so no issue appears.
TEST(TriggerReading, TextExpansion) {
    using enum TriggerType;
    // These are the capitalized and the upper-case form of the pattern 'btw'. The reader creates
    // its own object, so the records can match only if the comparison looks at the contents behind
    // the pointer.
    const auto forms = std::make_shared<const TextExpansionCaseForms>(TextExpansionCaseForms{u"Btw", u"BTW"});
    CheckReads({
        {"type = 'text_expansion'", std::nullopt, {Issue(3, "pattern", "")}},
        {"type = 'text_expansion'\npattern = ''", std::nullopt, {Issue(3, "pattern", "")}},
        {"type = 'text_expansion'\npattern = 'btw'\nmodifiers = ['ctrl']\nmodifier_handling = 'x'",
         Read(TextExpansion, [](Trigger& t) { t.text_expansion.pattern = "btw"; }), {}},
        {"type = 'text_expansion'\npattern = 'btw'\nfollow_case = true\ntype_ending_key = 0",
         Read(TextExpansion,
              [&](Trigger& t) {
                  // The fields are pattern, type_ending_key, follow_case and case forms. The 0 in
                  // the table turns type_ending_key off; without that key it stays true, as the
                  // '12!' row shows.
                  t.text_expansion = {"btw", false, true, forms};
              }),
         {}},
        // Nothing to capitalize: no case forms at all.
        {"type = 'text_expansion'\npattern = '12!'\nfollow_case = 1",
         Read(TextExpansion, [](Trigger& t) { t.text_expansion = {"12!", true, true, nullptr}; }), {}},
    });
}

// The direction is required and matched exactly, so 'Up' drops the trigger just as 'sideways'
// does. Gesture and button are optional.
TEST(TriggerReading, Wheel) {
    using enum TriggerType;
    CheckReads({
        {"type = 'wheel'", std::nullopt, {Issue(3, "direction", "")}},
        {"type = 'wheel'\ndirection = 'sideways'", std::nullopt, {Issue(2, "direction", "sideways")}},
        {"type = 'wheel'\ndirection = 'Up'", std::nullopt, {Issue(2, "direction", "Up")}},
        {"type = 'wheel'\ndirection = 'down'", Read(Wheel, [](Trigger& t) { t.wheel_direction = WheelDirection::Down; }),
         {}},
        {"type = 'wheel'\ndirection = 'left'\ngesture = 'g2'\nbutton = 'middle'\nmodifiers = ['shift', 'wheelup']",
         Read(Wheel,
              [](Trigger& t) {
                  t.wheel_direction = WheelDirection::Left;
                  t.wheel_gesture_id = "g2";
                  t.wheel_button = kButtonMiddle;
                  // 'wheelup' is stripped although this is a wheel trigger: the wheel movement
                  // belongs in direction, and the modifiers keep keyboard bits.
                  t.wheel_modifiers = kModifierShift;
              }),
         {Issue(5, "modifiers", "")}},
        {"type = 'wheel'\ndirection = 'right'\nbutton = 'thumb'\nmodifier_handling = 'release_and_restore'",
         Read(Wheel,
              [](Trigger& t) {
                  // The unknown button 'thumb' is reported and left unset, but the trigger
                  // survives, because the button is an optional condition here.
                  t.wheel_direction = WheelDirection::Right;
                  t.wheel_modifier_handling = ModifierHandling::ReleaseAndRestore;
              }),
         {Issue(1, "button", "thumb")}},
    });
}

// A chord needs either a chord_key or a chord_button, and giving both drops it with the issue on
// chord_key. The key must also fit in one byte and be neither zero nor a modifier such as
// left_ctrl. The refused codes are single values and not one block: 0x5B is rejected while 0x5D is
// accepted.
TEST(TriggerReading, Chord) {
    using enum TriggerType;
    CheckReads({
        {"type = 'chord'\nchord_key = 'a'\nchord_button = 'left'", std::nullopt, {Issue(2, "chord_key", "a")}},
        {"type = 'chord'\nchord_key = '0x10'", std::nullopt, {Issue(2, "chord_key", "0x10")}},
        {"type = 'chord'\nchord_key = '0x5B'", std::nullopt, {Issue(2, "chord_key", "0x5B")}},
        {"type = 'chord'\nchord_key = 'left_ctrl'", std::nullopt, {Issue(2, "chord_key", "left_ctrl")}},
        {"type = 'chord'\nchord_key = '0xA5'", std::nullopt, {Issue(2, "chord_key", "0xA5")}},
        {"type = 'chord'\nchord_key = '0x100'", std::nullopt, {Issue(2, "chord_key", "0x100")}},
        {"type = 'chord'\nchord_key = '0x0'", std::nullopt, {Issue(2, "chord_key", "0x0")}},
        {"type = 'chord'\nchord_key = ''", std::nullopt, {Issue(2, "chord_key", "")}},
        {"type = 'chord'\nchord_key = 'a'\ntiming = 'before'\nbutton = 'right'",
         Read(Chord,
              [](Trigger& t) {
                  // Next to a chord_key, timing 'before' is reported and the field keeps its fresh
                  // value; 'after' in the following row passes without an issue.
                  t.chord_key = 'A';
                  t.chord_held_button = kButtonRight;
              }),
         {Issue(1, "timing", "before")}},
        {"type = 'chord'\nchord_key = 'f5'\ntiming = 'after'\nmodifiers = ['ctrl', 'mouseleft']",
         Read(Chord,
              [](Trigger& t) {
                  t.chord_key = 0x74;
                  t.chord_modifiers = kModifierCtrl;
              }),
         {Issue(5, "modifiers", "")}},
        {"type = 'chord'\nchord_key = '0x5D'", Read(Chord, [](Trigger& t) { t.chord_key = 0x5D; }), {}},
        {"type = 'chord'", std::nullopt, {Issue(3, "chord_button", "")}},
        {"type = 'chord'\nchord_button = 'key'", std::nullopt, {Issue(2, "chord_button", "key")}},
        {"type = 'chord'\nbutton = 'right'\nchord_button = 'right'", std::nullopt, {Issue(2, "chord_button", "right")}},
        {"type = 'chord'\nbutton = 'key'\nchord_button = 'left'\ntiming = 'either'\nmodifiers = ['win', 'mousex2']\n"
         "modifier_handling = 'release_and_restore'",
         Read(Chord,
              [](Trigger& t) {
                  // The button key names the held button and chord_button the one that completes
                  // the chord. They must differ, so 'right' with 'right' is dropped, and
                  // chord_button, unlike button, refuses 'key'.
                  t.chord_held_button = kButtonKey;
                  t.chord_button = kButtonLeft;
                  t.chord_timing = TriggerTiming::Either;
                  t.chord_modifiers = kModifierWin;
                  t.chord_modifier_handling = ModifierHandling::ReleaseAndRestore;
              }),
         {Issue(5, "modifiers", "")}},
        {"type = 'chord'\nchord_button = 'x2'\ntiming = 'sometimes'",
         Read(Chord, [](Trigger& t) { t.chord_button = kButtonX2; }), {Issue(1, "timing", "sometimes")}},
        // A chord_key that is no string counts as absent.
        {"type = 'chord'\nchord_key = 5\nchord_button = 'middle'\ntiming = 'before'",
         Read(Chord,
              [](Trigger& t) {
                  t.chord_button = kButtonMiddle;
                  // The same timing that is reported beside a chord_key is accepted here, because
                  // the chord is completed by a button.
                  t.chord_timing = TriggerTiming::Before;
              }),
         {}},
    });
}

// A source has 2 to 16 letters or digits and starts with a capital; an event has at most 32
// characters, starts with a lower-case letter and may contain underscores. The source is checked
// first and a failure ends the reading, so a table with two bad values reports the source alone.
TEST(TriggerReading, PluginEvent) {
    using enum TriggerType;
    // The inner lambda may capture by reference because Read calls it at once, before source and
    // event go out of scope.
    const auto valid = [](std::string source, std::string event) {
        return Read(PluginEvent, [&](Trigger& t) {
            t.plugin_source = source;
            t.plugin_event = event;
        });
    };
    // Exactly 16 characters, the longest source accepted; the row that appends 'q' has 17 and is
    // dropped.
    const std::string source16 = "Abcdefghijklmno1";
    // 1 + 30 + 1 = 32 characters, the longest event accepted, and it ends in an underscore to show
    // that this is allowed. Appending 'b' makes 33.
    const std::string event32 = "a" + std::string(30, 'b') + "_";
    CheckReads({
        {"type = 'plugin_event'\nsource = 'Midi'\nevent = 'note_on'", valid("Midi", "note_on"), {}},
        {"type = 'plugin_event'\nsource = '" + source16 + "'\nevent = 'x'", valid(source16, "x"), {}},
        {"type = 'plugin_event'\nsource = 'MI'\nevent = '" + event32 + "'", valid("MI", event32), {}},
        {"type = 'plugin_event'\nevent = 'note_on'", std::nullopt, {Issue(3, "source", "")}},
        {"type = 'plugin_event'\nsource = ''\nevent = ''", std::nullopt, {Issue(3, "source", "")}},
        {"type = 'plugin_event'\nsource = 'midi'\nevent = ''", std::nullopt, {Issue(2, "source", "midi")}},
        {"type = 'plugin_event'\nsource = 'M'\nevent = 'x'", std::nullopt, {Issue(2, "source", "M")}},
        {"type = 'plugin_event'\nsource = '" + source16 + "q'\nevent = 'x'", std::nullopt,
         {Issue(2, "source", source16 + "q")}},
        {"type = 'plugin_event'\nsource = 'Mi_di'\nevent = 'x'", std::nullopt, {Issue(2, "source", "Mi_di")}},
        {"type = 'plugin_event'\nsource = 'Midi'", std::nullopt, {Issue(3, "event", "")}},
        {"type = 'plugin_event'\nsource = 'Midi'\nevent = 'Note'", std::nullopt, {Issue(2, "event", "Note")}},
        {"type = 'plugin_event'\nsource = 'Midi'\nevent = 'note-on'", std::nullopt, {Issue(2, "event", "note-on")}},
        {"type = 'plugin_event'\nsource = 'Midi'\nevent = '1note'", std::nullopt, {Issue(2, "event", "1note")}},
        {"type = 'plugin_event'\nsource = 'Midi'\nevent = '" + event32 + "b'", std::nullopt,
         {Issue(2, "event", event32 + "b")}},
    });
}

// Calls the reader of this one key directly. An absent key, a number and an unknown name all give
// LeaveHeld, but just the unknown name is reported. Its path has no "triggers." part, because the
// location is used as passed in.
TEST(TriggerReading, ModifierHandling) {
    const struct {
        std::string_view toml;
        ModifierHandling expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"", ModifierHandling::LeaveHeld, {}},
        {"modifier_handling = 'release_and_restore'", ModifierHandling::ReleaseAndRestore, {}},
        {"modifier_handling = 'leave_held'", ModifierHandling::LeaveHeld, {}},
        {"modifier_handling = 0", ModifierHandling::LeaveHeld, {}},
        {"modifier_handling = 'Leave_Held'", ModifierHandling::LeaveHeld,
         {"1@application_groups['g'].actions['a'].modifier_handling=Leave_Held"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        EXPECT_EQ(ReadModifierHandling(ParseToml(row.toml), kAction, issues), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// The counterpart of Read for the writing tests: it starts from a fresh record, so fields the edit
// leaves alone keep values such as ReleaseAndRestore and timing Either.
template <typename Edit>
Trigger Make(TriggerType type, Edit edit) {
    Trigger trigger;
    trigger.type = type;
    edit(trigger);
    return trigger;
}

// Compares parsed tables and not text, so key order and spacing do not matter, but a missing or
// surplus key fails the row. Optional parts that are unset, such as a gesture's button or cells,
// leave their key out altogether.
TEST(TriggerWriting, KeysOfEachType) {
    using enum TriggerType;
    const struct {
        std::string_view name;
        Trigger trigger;
        std::string_view expected;
    } kCases[] = {
        {"fresh record", Trigger{},
         "type = 'hotkey'\nmodifiers = []\nkey = '0x0'\nmode = 'registered'\nconsume_final_key = true\n"
         "modifier_handling = 'release_and_restore'"},
        {"hotkey",
         Make(Hotkey,
              [](Trigger& t) {
                  // A key code without a name is written in hexadecimal with upper-case digits, a
                  // form the reader accepts again.
                  t.hotkey = {kModifierCtrl | kModifierAlt, 0x1FF, HotkeyMode::Unregistered, false,
                              ModifierHandling::LeaveHeld};
              }),
         "type = 'hotkey'\nmodifiers = ['ctrl', 'alt']\nkey = '0x1FF'\nmode = 'unregistered'\n"
         "consume_final_key = false\nmodifier_handling = 'leave_held'"},
        {"gesture without button and cells", Make(Gesture, [](Trigger& t) { t.gesture_id = "g1"; }),
         "type = 'gesture'\ngesture = 'g1'\nmodifiers = []\ntiming = 'either'\nmodifier_handling = 'release_and_restore'"},
        {"gesture",
         Make(Gesture,
              [](Trigger& t) {
                  t.gesture_id = "g1";
                  t.gesture_modifiers = kModifierShift | kModifierMouseX2;
                  t.gesture_timing = TriggerTiming::After;
                  t.gesture_button = kButtonX1;
                  // Two equal cells are both written; the writer does not remove duplicates.
                  t.region_cells = {{2, 3}, {2, 3}};
                  t.gesture_modifier_handling = ModifierHandling::LeaveHeld;
                  t.hotkey.key = 'A';  // other parts are not written
              }),
         "type = 'gesture'\ngesture = 'g1'\nmodifiers = ['shift', 'mousex2']\ntiming = 'after'\nbutton = 'x1'\n"
         "region_cells = [{ row = 2, col = 3 }, { row = 2, col = 3 }]\nmodifier_handling = 'leave_held'"},
        {"one press",
         Make(MouseSequence,
              [](Trigger& t) {
                  t.first_press = t.second_press = kButtonMiddle;
                  // This flag decides that one press is written. The next row leaves it at true
                  // and gets the fresh buttons x1 and x2.
                  t.two_presses = false;
              }),
         "type = 'mouse_sequence'\npresses = [{ button = 'middle' }]\nmodifiers = []\n"
         "modifier_handling = 'release_and_restore'"},
        {"two presses", Make(MouseSequence, [](Trigger&) {}),
         "type = 'mouse_sequence'\npresses = [{ button = 'x1' }, { button = 'x2' }]\nmodifiers = []\n"
         "modifier_handling = 'release_and_restore'"},
        {"text expansion",
         Make(TextExpansion,
              [](Trigger& t) {
                  // The case forms do not appear in the expected table. They are derived from the
                  // pattern, and the reader rebuilds them when follow_case is set.
                  t.text_expansion = {"btw", false, true,
                                      std::make_shared<const TextExpansionCaseForms>(TextExpansionCaseForms{u"Btw", u""})};
              }),
         "type = 'text_expansion'\npattern = 'btw'\ntype_ending_key = false\nfollow_case = true"},
        {"wheel without gesture", Make(Wheel, [](Trigger& t) { t.wheel_direction = WheelDirection::Down; }),
         "type = 'wheel'\ndirection = 'down'\nmodifiers = []\nmodifier_handling = 'release_and_restore'"},
        {"wheel",
         Make(Wheel,
              [](Trigger& t) {
                  t.wheel_direction = WheelDirection::Right;
                  t.wheel_gesture_id = "g2";
                  t.wheel_button = kButtonKey;
                  t.wheel_modifiers = kModifierWin;
                  t.wheel_modifier_handling = ModifierHandling::LeaveHeld;
              }),
         "type = 'wheel'\ndirection = 'right'\ngesture = 'g2'\nbutton = 'key'\nmodifiers = ['win']\n"
         "modifier_handling = 'leave_held'"},
        {"chord with a key",
         Make(Chord,
              [](Trigger& t) {
                  t.chord_held_button = kButtonRight;
                  t.chord_key = 'Q';
                  // The button and the timing are set on purpose and must not be written: once a
                  // chord key is present it takes precedence, matching the reader, which refuses
                  // both keys together.
                  t.chord_button = kButtonX2;
                  t.chord_timing = TriggerTiming::Before;
              }),
         "type = 'chord'\nbutton = 'right'\nchord_key = 'Q'\nmodifiers = []\nmodifier_handling = 'release_and_restore'"},
        {"chord with a button",
         Make(Chord,
              [](Trigger& t) {
                  // No held button is set, so the button key is left out, and without a chord key
                  // both chord_button and timing are written.
                  t.chord_button = kButtonX2;
                  t.chord_timing = TriggerTiming::Either;
              }),
         "type = 'chord'\nchord_button = 'x2'\ntiming = 'either'\nmodifiers = []\n"
         "modifier_handling = 'release_and_restore'"},
        {"plugin event",
         Make(PluginEvent,
              [](Trigger& t) {
                  t.plugin_source = "Midi";
                  t.plugin_event = "note_on";
              }),
         "type = 'plugin_event'\nsource = 'Midi'\nevent = 'note_on'"},
        {"values outside the name tables",
         Make(Chord,
              [](Trigger& t) {
                  // Numbers without a name are written as a fixed known name: both buttons become
                  // 'left', the timing 'before' and the handling 'leave_held'. These are the
                  // writer's fallbacks and not the fresh values, since a fresh handling would give
                  // 'release_and_restore'.
                  t.chord_held_button = 9;
                  t.chord_button = 7;
                  t.chord_timing = static_cast<TriggerTiming>(5);
                  t.chord_modifier_handling = static_cast<ModifierHandling>(3);
              }),
         "type = 'chord'\nbutton = 'left'\nchord_button = 'left'\ntiming = 'before'\nmodifiers = []\n"
         "modifier_handling = 'leave_held'"},
        {"wheel direction outside the table",
         Make(Wheel, [](Trigger& t) { t.wheel_direction = static_cast<WheelDirection>(7); }),
         "type = 'wheel'\ndirection = 'up'\nmodifiers = []\nmodifier_handling = 'release_and_restore'"},
        {"type outside the table", Make(static_cast<TriggerType>(9), [](Trigger& t) { t.hotkey.key = 'A'; }),
         "type = 'hotkey'"},
    };
    // In the last row the unknown type takes the name 'hotkey', but no hotkey keys follow even
    // though a key is set, so the choice of keys goes by the stored type and not by the name
    // written for it.
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        // Streams the written table into the message, so a failure shows the whole result.
        EXPECT_EQ(WriteTrigger(row.trigger), ParseToml(row.expected)) << WriteTrigger(row.trigger);
    }
}

// Every copy of a read trigger shares its case forms instead of copying them.
TEST(TriggerReading, CopiesShareTheCaseForms) {
    Trigger trigger;
    ConfigIssueList issues;
    ASSERT_TRUE(ReadTrigger(ParseToml("type = 'text_expansion'\npattern = 'omw'\nfollow_case = true"), trigger, issues,
                            kAction));
    // Must stop the test here, because two null pointers would compare equal below and prove
    // nothing.
    ASSERT_TRUE(trigger.text_expansion.case_forms);
    const Trigger copy = trigger;
    // Compares addresses, since equal contents would also be found in a separate copy.
    EXPECT_EQ(copy.text_expansion.case_forms.get(), trigger.text_expansion.case_forms.get());
}

}  // namespace
}  // namespace vn::config
