/*
 * Turns one trigger table of the TOML settings into a Trigger record and back. ReadTrigger picks a
 * part reader by the "type" text; the part reader fills that type's fields and returns false when
 * a required value is missing or unusable, after recording an issue that says why. Unknown names
 * for optional settings such as mode or timing cost only an issue and a default, and the trigger
 * stays. WriteTrigger is the counterpart and uses the same key names, so a key changed on one side
 * has to change on the other.
 */
#include "Settings/TriggerSection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Settings/ButtonList.h"
#include "Settings/KeyNames.h"
#include "Settings/ModifierList.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"
#include "Settings/ModifierVirtualKeys.h"

namespace vn::config {
namespace {

// A plugin prefix: an ASCII capital, then ASCII letters or digits, 2 to 16 in all.
constexpr std::size_t kMinPluginSource = 2;
constexpr std::size_t kMaxPluginSource = 16;
// A plugin event name: a lower-case ASCII letter, then lower-case letters, digits or "_", 1 to 32 in all.
constexpr std::size_t kMaxPluginEvent = 32;
// A chord is completed by an ordinary key of the keyboard's 8-bit range.
constexpr std::uint32_t kMaxChordKey = 255;

// Plain range comparisons keep these tests independent of the locale, and the bytes of non-ASCII
// UTF-8 characters fall outside all three ranges.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "Ab1" passes; "A" fails on length and "aB" on its first letter. The length test runs before
// text[0] is read, so an empty text is never indexed.
bool IsPluginSource(std::string_view text) {
    if (text.size() < kMinPluginSource || text.size() > kMaxPluginSource || !IsUpper(text[0])) return false;
    for (const char c : text.substr(1))
        if (!IsUpper(c) && !IsLower(c) && !IsDigit(c)) return false;
    return true;
}

// "key_down2" passes, while "_down" and "2down" fail because the first character must be a letter.
// The empty test again has to come before text[0].
bool IsPluginEvent(std::string_view text) {
    if (text.empty() || text.size() > kMaxPluginEvent || !IsLower(text[0])) return false;
    for (const char c : text.substr(1))
        if (!IsLower(c) && !IsDigit(c) && c != '_') return false;
    return true;
}

// A string key; any other type counts as absent, which reads as an empty text.
std::string TextAt(const toml::table& table, std::string_view key) {
    // The copy owns its characters, so it does not depend on the table's lifetime. Callers cannot
    // tell an absent key from an empty text; where that difference matters, StringAt is used
    // directly.
    return std::string(StringAt(table, key).value_or(std::string_view()));
}

// A named value: `absent` when the key holds no string, `fallback` with issue 1 for an unknown name.
template <typename T>
T ReadNamed(const toml::table& table, std::string_view key, T absent, T fallback,
            std::optional<T> (*parse)(std::string_view), const IssueLocation& location, ConfigIssueList& issues) {
    // A key that is absent or holds another type returns here without an issue; only a string that
    // `parse` does not know is reported, with its text as written.
    const auto text = StringAt(table, key);
    if (!text) return absent;
    if (const auto value = parse(*text)) return *value;
    issues.emplace_back(location, ConfigIssueCode::InvalidValue, key, std::string(*text));
    return fallback;
}

// Records the issue that drops the trigger; always false, so a reader can return it.
bool Drop(ConfigIssueList& issues, const IssueLocation& location, ConfigIssueCode code, std::string_view key,
          std::string value) {
    issues.emplace_back(location, code, key, std::move(value));
    return false;
}

// One of the five mouse buttons; the draw key ("key") cannot be pressed in a tap sequence or complete a
// chord.
std::optional<ButtonNumber> ParseMouseButton(std::string_view name) {
    const auto button = ParseButtonName(name);
    if (!button || *button == kButtonKey) return std::nullopt;
    return button;
}

// The key is the one required value. Modifiers are read before it, so issues about them can be
// recorded even when the trigger is then dropped.
bool ReadHotkeyPart(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    HotkeySpec& hotkey = out.hotkey;
    hotkey.modifiers = ReadTriggerModifiers(table, location, "modifiers", issues);
    const std::string keyText = TextAt(table, "key");
    const auto key = ParseKeyName(keyText);
    if (!key) return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "key", keyText);
    hotkey.key = *key;
    // Without a "mode" key the mode already in `out` stays; an unknown name gives Registered and
    // an issue.
    hotkey.mode = ReadNamed(table, "mode", hotkey.mode, HotkeyMode::Registered, ParseHotkeyMode, location, issues);
    // The default is stored before ReadFlag gets the field, so nothing left over in `out` decides
    // the result.
    hotkey.consume_final_key = false;
    ReadFlag(table, "consume_final_key", hotkey.consume_final_key);
    hotkey.modifier_handling = ReadModifierHandling(table, location, issues);
    return true;
}

// A missing array means no cells, and elements that are not tables are skipped without an issue: a
// table, a number and a table give two cells. Cells are appended, so `out` has to arrive with an
// empty list.
void ReadRegionCells(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    const toml::array* cells = FindArray(table, "region_cells");
    if (!cells) return;
    const IssueLocation cellLocation = location.Child("region_cells.");
    for (const toml::node& element : *cells) {
        const toml::table* cell = element.as_table();
        if (!cell) continue;
        RegionCell read;
        read.row = ReadPositiveByte(*cell, "row", 1, cellLocation, &issues);
        read.col = ReadPositiveByte(*cell, "col", 1, cellLocation, &issues);
        out.region_cells.push_back(read);
    }
}

// Only an empty gesture id drops the trigger. Whether the id names an existing gesture is not
// checked here.
bool ReadGesturePart(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    out.gesture_id = TextAt(table, "gesture");
    if (out.gesture_id.empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "gesture", std::string());
    // Gestures take every modifier: held mouse buttons and wheel turns belong to the stroke.
    out.gesture_modifiers = ParseModifierList(FindArray(table, "modifiers"));
    // Absent and unknown timing both end as Before, but only the unknown one leaves an issue.
    out.gesture_timing =
        ReadNamed(table, "timing", TriggerTiming::Before, TriggerTiming::Before, ParseTriggerTiming, location, issues);
    out.gesture_button = ReadTriggerButton(table, location, issues);
    ReadRegionCells(table, out, issues, location);
    out.gesture_modifier_handling = ReadModifierHandling(table, location, issues);
    return true;
}

// Accepts one or two presses. The buttons are gathered in a local array first, so `out` gets its
// press fields only after each entry has been accepted.
bool ReadSequencePart(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    const toml::array* presses = FindArray(table, "presses");
    if (!presses || presses->empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "presses", std::string());
    // This limit also keeps the index into the two-element array below in range. For three presses
    // the issue's value is "3".
    if (presses->size() > 2)
        return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "presses", std::to_string(presses->size()));
    ButtonNumber buttons[2] = {};
    for (std::size_t i = 0; i < presses->size(); ++i) {
        const toml::table* press = (*presses)[i].as_table();
        // An entry that is not a table is treated like one without a button: its name is the empty
        // text.
        const std::string name = press ? TextAt(*press, "button") : std::string();
        const auto button = ParseMouseButton(name);
        // One bad press drops the whole trigger, since leaving out just that press would turn a
        // two-press sequence into a different, shorter one.
        if (!button) return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "presses.button", name);
        buttons[i] = *button;
    }
    out.first_press = buttons[0];
    out.two_presses = presses->size() == 2;
    // A single press is repeated here, so [left] gives left and left with `two_presses` off. The
    // flag, not a comparison of the two buttons, tells whether there is a second press.
    out.second_press = out.two_presses ? buttons[1] : buttons[0];
    out.sequence_modifiers = ReadTriggerModifiers(table, location, "modifiers", issues);
    out.sequence_modifier_handling = ReadModifierHandling(table, location, issues);
    return true;
}

// The pattern is required; the two flags have defaults, true for `type_ending_key` and false for
// `follow_case`.
bool ReadTextExpansionPart(const toml::table& table, Trigger& out, ConfigIssueList& issues,
                           const IssueLocation& location) {
    TextExpansionPattern& expansion = out.text_expansion;
    expansion.pattern = TextAt(table, "pattern");
    if (expansion.pattern.empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "pattern", std::string());
    expansion.type_ending_key = true;
    ReadFlag(table, "type_ending_key", expansion.type_ending_key);
    expansion.follow_case = false;
    ReadFlag(table, "follow_case", expansion.follow_case);
    // Clearing first makes sure that a trigger that does not follow case carries no forms from
    // earlier content of `out`.
    expansion.case_forms.reset();
    if (expansion.follow_case) {
        // Built once here; every copy of the trigger shares the same forms.
        TextExpansionCaseForms forms = BuildTextExpansionCaseForms(base::Utf8ToUtf16(expansion.pattern));
        // The pointer stays null when neither form has text, so code using it must expect null
        // even with `follow_case` on.
        if (!forms.capitalized.empty() || !forms.all_upper.empty())
            expansion.case_forms = std::make_shared<const TextExpansionCaseForms>(std::move(forms));
    }
    return true;
}

// The direction is the only required value: an absent or empty one is reported as missing, an
// unknown one as invalid, and both drop the trigger.
bool ReadWheelPart(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    const std::string directionText = TextAt(table, "direction");
    if (directionText.empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "direction", std::string());
    const auto direction = ParseWheelDirection(directionText);
    if (!direction) return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "direction", directionText);
    out.wheel_direction = *direction;
    // The gesture is optional here, unlike in a gesture trigger; an empty id is kept, and
    // WriteTrigger then leaves the key out.
    out.wheel_gesture_id = TextAt(table, "gesture");
    out.wheel_button = ReadTriggerButton(table, location, issues);
    out.wheel_modifiers = ReadTriggerModifiers(table, location, "modifiers", issues);
    out.wheel_modifier_handling = ReadModifierHandling(table, location, issues);
    return true;
}

// The held button is read first because the completing button is compared with it further down.
// Which of the two branches runs depends on whether "chord_key" holds a string.
bool ReadChordPart(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    out.chord_held_button = ReadTriggerButton(table, location, issues);
    // StringAt keeps absent apart from empty: an empty "chord_key" still selects the key branch
    // and is judged there as a key name.
    const auto keyText = StringAt(table, "chord_key");
    const auto buttonText = StringAt(table, "chord_button");
    if (keyText) {
        // A chord is completed either by a key or by a button, never both.
        if (buttonText) return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "chord_key", std::string(*keyText));
        const auto key = ParseKeyName(*keyText);
        // Codes 1 to 255 are accepted unless they are modifier keys; 0 and 256 are refused. Zero
        // has to stay out because WriteTrigger takes a `chord_key` of 0 to mean that a button
        // completes the chord.
        if (!key || *key < 1 || *key > kMaxChordKey || input::IsModifierVirtualKey(*key))
            return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "chord_key", std::string(*keyText));
        out.chord_key = *key;
        // A key completes the chord after the held button was pressed, whatever the table says.
        out.chord_timing = TriggerTiming::After;
        // A differing timing such as "before" is reported, but the trigger is kept with After.
        if (const auto timing = StringAt(table, "timing"); timing && *timing != "after")
            issues.emplace_back(location, ConfigIssueCode::InvalidValue, "timing", std::string(*timing));
    } else {
        // An absent "chord_button" and an empty one both become an empty name and are reported as
        // missing.
        const std::string name(buttonText.value_or(std::string_view()));
        if (name.empty())
            return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "chord_button", std::string());
        const auto button = ParseMouseButton(name);
        // The button that is held cannot also complete the chord, so right held with right
        // completing is dropped. Without a held button there is nothing to compare and each of the
        // five buttons is accepted.
        if (!button || (out.chord_held_button && *out.chord_held_button == *button))
            return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "chord_button", name);
        out.chord_button = *button;
        out.chord_timing =
            ReadNamed(table, "timing", TriggerTiming::After, TriggerTiming::After, ParseTriggerTiming, location, issues);
    }
    out.chord_modifiers = ReadTriggerModifiers(table, location, "modifiers", issues);
    out.chord_modifier_handling = ReadModifierHandling(table, location, issues);
    return true;
}

// Source is checked before event and the first failure returns, so a table with both wrong yields
// one issue. Both texts are stored before the checks, so after a false result `out` may hold
// rejected text and should be discarded.
bool ReadPluginEventPart(const toml::table& table, Trigger& out, ConfigIssueList& issues,
                         const IssueLocation& location) {
    out.plugin_source = TextAt(table, "source");
    out.plugin_event = TextAt(table, "event");
    if (out.plugin_source.empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "source", std::string());
    if (!IsPluginSource(out.plugin_source))
        return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "source", out.plugin_source);
    if (out.plugin_event.empty())
        return Drop(issues, location, ConfigIssueCode::MissingValueDropped, "event", std::string());
    if (!IsPluginEvent(out.plugin_event))
        return Drop(issues, location, ConfigIssueCode::InvalidEntryDropped, "event", out.plugin_event);
    return true;
}

// Each value other than ReleaseAndRestore is written as "leave_held", which matches the default
// that ReadModifierHandling falls back to.
std::string_view HandlingName(ModifierHandling handling) {
    return handling == ModifierHandling::ReleaseAndRestore ? "release_and_restore" : "leave_held";
}

// Both keys are written even when no modifier is set, so the handling is spelled out in the file
// instead of resting on the reader's default.
void WriteModifiers(toml::table& table, ModifierBits modifiers, ModifierHandling handling) {
    table.insert_or_assign("modifiers", WriteModifierList(modifiers));
    table.insert_or_assign("modifier_handling", std::string(HandlingName(handling)));
}

// Builds one element of "presses" in the shape ReadSequencePart expects: a table whose "button"
// holds the name.
toml::table PressTable(ButtonNumber button) {
    toml::table press;
    press.insert_or_assign("button", std::string(ButtonName(button)));
    return press;
}

}  // namespace

// Falls back to LeaveHeld in both cases: silently when the key is absent, with an issue when its
// name is unknown.
ModifierHandling ReadModifierHandling(const toml::table& table, const IssueLocation& location,
                                      ConfigIssueList& issues) {
    return ReadNamed(table, "modifier_handling", ModifierHandling::LeaveHeld, ModifierHandling::LeaveHeld,
                     ParseModifierHandling, location, issues);
}

// Expects `out` to be a fresh record, since only the fields of the type read are set. False means
// that the record must not be used; it may already be partly filled.
bool ReadTrigger(const toml::table& table, Trigger& out, ConfigIssueList& issues, const IssueLocation& location) {
    const IssueLocation here = location.Child("triggers.");
    const std::string typeText = TextAt(table, "type");
    const auto type = ParseTriggerType(typeText);
    if (!type) return Drop(issues, here, ConfigIssueCode::InvalidEntryDropped, "type", typeText);
    out.type = *type;
    switch (*type) {
        case TriggerType::Hotkey: return ReadHotkeyPart(table, out, issues, here);
        case TriggerType::Gesture: return ReadGesturePart(table, out, issues, here);
        case TriggerType::MouseSequence: return ReadSequencePart(table, out, issues, here);
        case TriggerType::TextExpansion: return ReadTextExpansionPart(table, out, issues, here);
        case TriggerType::Wheel: return ReadWheelPart(table, out, issues, here);
        case TriggerType::Chord: return ReadChordPart(table, out, issues, here);
        case TriggerType::PluginEvent: return ReadPluginEventPart(table, out, issues, here);
    }
    // Each case returns, so only a type value outside the list gets here. The switch has no
    // default, which lets compilers warn when a new trigger type is not handled.
    return false;
}

// Writes only the keys of the trigger's own type, so values left in the fields of other types are
// not saved.
toml::table WriteTrigger(const Trigger& trigger) {
    toml::table table;
    table.insert_or_assign("type", std::string(TriggerTypeName(trigger.type)));
    switch (trigger.type) {
        case TriggerType::Hotkey: {
            const HotkeySpec& hotkey = trigger.hotkey;
            table.insert_or_assign("key", KeyNameText(hotkey.key));
            table.insert_or_assign("mode", std::string(HotkeyModeName(hotkey.mode)));
            table.insert_or_assign("consume_final_key", hotkey.consume_final_key);
            WriteModifiers(table, hotkey.modifiers, hotkey.modifier_handling);
            break;
        }
        case TriggerType::Gesture: {
            table.insert_or_assign("gesture", trigger.gesture_id);
            table.insert_or_assign("timing", std::string(TriggerTimingName(trigger.gesture_timing)));
            if (trigger.gesture_button) table.insert_or_assign("button", std::string(ButtonName(*trigger.gesture_button)));
            // An empty list writes no key, and ReadRegionCells reads the missing array as no
            // cells.
            if (!trigger.region_cells.empty()) {
                toml::array cells;
                for (const RegionCell& cell : trigger.region_cells) {
                    toml::table entry;
                    entry.insert_or_assign("row", static_cast<std::int64_t>(cell.row));
                    entry.insert_or_assign("col", static_cast<std::int64_t>(cell.col));
                    cells.push_back(std::move(entry));
                }
                table.insert_or_assign("region_cells", std::move(cells));
            }
            WriteModifiers(table, trigger.gesture_modifiers, trigger.gesture_modifier_handling);
            break;
        }
        case TriggerType::MouseSequence: {
            toml::array presses;
            presses.push_back(PressTable(trigger.first_press));
            // The flag decides, because for a single press `second_press` repeats the first;
            // writing it regardless would make one left press read back as two.
            if (trigger.two_presses) presses.push_back(PressTable(trigger.second_press));
            table.insert_or_assign("presses", std::move(presses));
            WriteModifiers(table, trigger.sequence_modifiers, trigger.sequence_modifier_handling);
            break;
        }
        // The case forms are not written: they are derived from the pattern, and
        // ReadTextExpansionPart builds them again when `follow_case` is on.
        case TriggerType::TextExpansion: {
            const TextExpansionPattern& expansion = trigger.text_expansion;
            table.insert_or_assign("pattern", expansion.pattern);
            table.insert_or_assign("type_ending_key", expansion.type_ending_key);
            table.insert_or_assign("follow_case", expansion.follow_case);
            break;
        }
        case TriggerType::Wheel: {
            table.insert_or_assign("direction", std::string(WheelDirectionName(trigger.wheel_direction)));
            if (!trigger.wheel_gesture_id.empty()) table.insert_or_assign("gesture", trigger.wheel_gesture_id);
            if (trigger.wheel_button) table.insert_or_assign("button", std::string(ButtonName(*trigger.wheel_button)));
            WriteModifiers(table, trigger.wheel_modifiers, trigger.wheel_modifier_handling);
            break;
        }
        case TriggerType::Chord: {
            if (trigger.chord_held_button)
                table.insert_or_assign("button", std::string(ButtonName(*trigger.chord_held_button)));
            // A nonzero key code selects the key form. Timing is written only for the button form,
            // since ReadChordPart sets After for a key whatever the table says.
            if (trigger.chord_key != 0) {
                table.insert_or_assign("chord_key", KeyNameText(trigger.chord_key));
            } else {
                table.insert_or_assign("chord_button", std::string(ButtonName(trigger.chord_button)));
                table.insert_or_assign("timing", std::string(TriggerTimingName(trigger.chord_timing)));
            }
            WriteModifiers(table, trigger.chord_modifiers, trigger.chord_modifier_handling);
            break;
        }
        // Plugin events carry no modifiers, so source and event are all that is written besides
        // the type.
        case TriggerType::PluginEvent:
            table.insert_or_assign("source", trigger.plugin_source);
            table.insert_or_assign("event", trigger.plugin_event);
            break;
    }
    return table;
}

}  // namespace vn::config
