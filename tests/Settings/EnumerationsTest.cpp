/*
 * Pins the names that stand for enumeration values and button numbers in the settings, together
 * with the number behind each name. ExpectNames takes a list of name and number pairs and sends
 * each name through its parser and back through its writer, so the two directions cannot drift
 * apart. The other tests cover what such lists cannot: spellings that must be refused, an older
 * name that is read but not written, and numbers outside the list, for which the writers have a
 * fallback name while the parsers return no value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Settings/ButtonNumber.h"
#include "Settings/Enumerations.h"

namespace vn::config {
namespace {

// Every listed name reads as its value and is written back the same.
template <typename T>
void ExpectNames(const std::vector<std::pair<std::string_view, int>>& names, std::optional<T> (*parse)(std::string_view),
                 std::string_view (*write)(T)) {
    // The numbers are written out in the lists instead of being taken from the enumerators, so
    // reordering an enumeration fails here even though its names still read and write back
    // correctly.
    for (const auto& [name, value] : names) {
        SCOPED_TRACE(name);
        const auto parsed = parse(name);
        // Guards the dereference below. ASSERT leaves just this helper, so the remaining names of
        // this list are skipped while the calling test goes on with the next enumeration.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(static_cast<int>(*parsed), value);
        EXPECT_EQ(write(*parsed), name);
    }
}

// The lists are kept by hand: a new enumerator is not noticed until its name and number are added
// here.
TEST(Enumerations, NamesReadAndWriteBack) {
    ExpectNames<TriggerType>({{"hotkey", 0}, {"gesture", 1}, {"mouse_sequence", 2}, {"text_expansion", 3}, {"wheel", 4},
                              {"chord", 5}, {"plugin_event", 6}},
                             ParseTriggerType, TriggerTypeName);
    ExpectNames<MatchType>({{"exact", 0}, {"contains", 1}, {"starts_with", 2}, {"ends_with", 3}, {"wildcard", 4}, {"regex", 5}},
                           ParseMatchType, MatchTypeName);
    ExpectNames<QualifierMatchMode>({{"all", 0}, {"any", 1}}, ParseQualifierMatchMode, QualifierMatchModeName);
    ExpectNames<QualifierKind>({{"window_title", 0}, {"window_class_name", 1}, {"executable_name", 2}, {"executable_path", 3}},
                               ParseQualifierKind, QualifierKindName);
    ExpectNames<VariantScoring>({{"best_variant", 0}, {"average_variants", 1}}, ParseVariantScoring, VariantScoringName);
    ExpectNames<HintPosition>({{"follow_cursor", 0}, {"top_left", 1}, {"top_center", 2}, {"top_right", 3}, {"middle_left", 4},
                               {"middle_center", 5}, {"middle_right", 6}, {"bottom_left", 7}, {"bottom_center", 8},
                               {"bottom_right", 9}, {"custom", 10}},
                              ParseHintPosition, HintPositionName);
    ExpectNames<HintMonitor>({{"primary_monitor", 0}, {"gesture_start_monitor", 1}}, ParseHintMonitor, HintMonitorName);
    ExpectNames<PresentationOwner>({{"internal", 0}, {"disabled", 1}, {"plugin", 2}}, ParsePresentationOwner,
                                   PresentationOwnerName);
    ExpectNames<Theme>({{"light", 0}, {"dark", 1}, {"system", 2}}, ParseTheme, ThemeName);
    ExpectNames<MessageAction>({{"do_nothing", 0}, {"show_messagebox", 1}, {"open_console", 2}}, ParseMessageAction,
                               MessageActionName);
    // The order matters beyond this test: the number of load, 7, is also the index at which the
    // configuration reference test looks up the load entry in the written global_events list.
    ExpectNames<GlobalEventKind>({{"mouse_left", 0}, {"mouse_middle", 1}, {"mouse_right", 2}, {"mouse_x1", 3}, {"mouse_x2", 4},
                                  {"wheel_vertical", 5}, {"wheel_horizontal", 6}, {"load", 7}, {"unload", 8},
                                  {"hardware_changed", 9}, {"foreground_changed", 10}, {"release", 11}, {"no_match", 12}},
                                 ParseGlobalEventKind, GlobalEventKindName);
    ExpectNames<TriggerTiming>({{"before", 0}, {"after", 1}, {"either", 2}}, ParseTriggerTiming, TriggerTimingName);
    ExpectNames<ScriptReferenceMode>({{"inherited", 0}, {"explicit", 1}, {"none", 2}}, ParseScriptReferenceMode,
                                     ScriptReferenceModeName);
    ExpectNames<ModifierHandling>({{"release_and_restore", 0}, {"leave_held", 1}}, ParseModifierHandling, ModifierHandlingName);
    ExpectNames<HotkeyMode>({{"registered", 0}, {"unregistered", 1}}, ParseHotkeyMode, HotkeyModeName);
    ExpectNames<WheelDirection>({{"up", 0}, {"down", 1}, {"left", 2}, {"right", 3}}, ParseWheelDirection, WheelDirectionName);
    ExpectNames<ZoneAnchor>({{"fixed", 0}, {"relative_to_screen", 1}, {"relative_to_window", 2}}, ParseZoneAnchor, ZoneAnchorName);
    // The edge and size modes share names but not numbers: fixed_edge is 1 for an edge and 2 for a
    // size, and plain fixed exists for sizes alone. A value of one must not be cast to the other.
    ExpectNames<ZoneEdgeMode>({{"scale", 0}, {"fixed_edge", 1}}, ParseZoneEdgeMode, ZoneEdgeModeName);
    ExpectNames<ZoneSizeMode>({{"scale", 0}, {"fixed", 1}, {"fixed_edge", 2}}, ParseZoneSizeMode, ZoneSizeModeName);
    ExpectNames<TrailMode>({{"classic", 0}, {"none", 1}, {"style", 2}}, ParseTrailMode, TrailModeName);
}

// Parsing neither folds case nor trims blanks, and the empty text is no name either; each of these
// gives an empty optional, not a fallback value.
TEST(Enumerations, NamesAreExactAndCaseSensitive) {
    EXPECT_FALSE(ParseTheme("Dark"));
    EXPECT_FALSE(ParseTheme(" dark"));
    EXPECT_FALSE(ParseTheme(""));
    EXPECT_FALSE(ParseTriggerType("Hotkey"));
    EXPECT_FALSE(ParseGlobalEventKind("Load"));
    EXPECT_FALSE(ParseTrailMode("Style"));
    // The older owner name still reads, and is written back in its present form.
    EXPECT_EQ(ParsePresentationOwner("all_plugins"), PresentationOwner::Plugin);
    // This is why all_plugins is missing from the ExpectNames list: it would come back as plugin
    // and fail the comparison there.
    EXPECT_EQ(PresentationOwnerName(PresentationOwner::Plugin), "plugin");
}

// Most numbers here lie directly past the end of their list, such as 7 after plugin_event = 6,
// which catches a bound that is off by one; -1 tries the lower side.
TEST(Enumerations, ValuesOutsideTheListAreWrittenWithTheirFallbackName) {
    EXPECT_EQ(TriggerTypeName(static_cast<TriggerType>(7)), "hotkey");
    EXPECT_EQ(MatchTypeName(static_cast<MatchType>(-1)), "exact");
    EXPECT_EQ(HintPositionName(static_cast<HintPosition>(11)), "follow_cursor");
    // The fallback is not simply the first name. Here it is number 1, for themes it is system (2),
    // and for modifier handling, edge modes and size modes it is again number 1.
    EXPECT_EQ(HintMonitorName(static_cast<HintMonitor>(5)), "gesture_start_monitor");
    EXPECT_EQ(PresentationOwnerName(static_cast<PresentationOwner>(3)), "internal");
    EXPECT_EQ(ThemeName(static_cast<Theme>(9)), "system");
    EXPECT_EQ(MessageActionName(static_cast<MessageAction>(3)), "do_nothing");
    EXPECT_EQ(GlobalEventKindName(static_cast<GlobalEventKind>(13)), "mouse_left");
    EXPECT_EQ(TriggerTimingName(static_cast<TriggerTiming>(3)), "before");
    EXPECT_EQ(ModifierHandlingName(static_cast<ModifierHandling>(2)), "leave_held");
    EXPECT_EQ(HotkeyModeName(static_cast<HotkeyMode>(2)), "registered");
    EXPECT_EQ(WheelDirectionName(static_cast<WheelDirection>(4)), "up");
    EXPECT_EQ(ZoneEdgeModeName(static_cast<ZoneEdgeMode>(2)), "fixed_edge");
    EXPECT_EQ(ZoneSizeModeName(static_cast<ZoneSizeMode>(3)), "fixed");
    EXPECT_EQ(TrailModeName(static_cast<TrailMode>(3)), "classic");
}

// Buttons are plain numbers, so the position in kNames is the expected value. The loop bound has
// to match the six names.
TEST(Enumerations, ButtonNames) {
    const std::string_view kNames[] = {"left", "right", "middle", "x1", "x2", "key"};
    for (ButtonNumber button = 0; button < 6; ++button) {
        SCOPED_TRACE(kNames[button]);
        EXPECT_EQ(ButtonName(button), kNames[button]);
        EXPECT_EQ(ParseButtonName(kNames[button]), button);
    }
    // An unknown number is written as left, so reading that text again gives button 0 and not the
    // number that was written.
    EXPECT_EQ(ButtonName(6), "left");
    EXPECT_EQ(ButtonName(255), "left");
    // The parser has no such fallback: an unknown name gives no value, which lets a caller tell it
    // from a real left.
    EXPECT_FALSE(ParseButtonName("Left"));
    EXPECT_FALSE(ParseButtonName("x3"));
}

}  // namespace
}  // namespace vn::config
