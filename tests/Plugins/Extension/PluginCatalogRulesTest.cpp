/*
 * Checks the rules a plugin's catalogue and event keys must meet once they have been decoded, and
 * the sentence reported for each broken rule. Tables feed a claim to the check, compare the
 * problem and the offending name, then pass that result on to the describing function and compare
 * its text. The checks stop at the first problem, so many rows exist to fix the order: prefix,
 * then builtin names, then engine key. Which of these are looked at depends on the three claim
 * flags. The sentences are compared word for word, so rewording one means changing it here too.
 */
#include "Plugins/Extension/PluginCatalogRules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vn::app::extension {
namespace {

using Names = std::vector<std::string>;

// Named so that a row's three flags read as claims; a plain false in the same place means the
// plugin does not claim it.
constexpr bool kBuiltins = true;
constexpr bool kEngine = true;
constexpr bool kEvents = true;

struct CatalogRow {
    const char* what;
    bool builtins;
    bool engine;
    bool events;
    std::string prefix;
    std::string engineKey;
    Names names;
    CatalogProblem problem;
    // The builtin name or engine key at fault. It stays empty for a prefix problem, where the text
    // takes the prefix from the row instead.
    std::string offending;
    std::string text;
};

void ExpectRows(const std::vector<CatalogRow>& rows) {
    for (const CatalogRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The views point into row.names, which has to stay alive until the check and its
        // description are done.
        const std::vector<std::string_view> names(row.names.begin(), row.names.end());
        const CatalogCheck check =
            CheckExtensionCatalog(row.builtins, row.engine, row.events, row.prefix, row.engineKey, names);
        EXPECT_EQ(check.problem, row.problem);
        EXPECT_EQ(check.offendingName, row.offending);
        // Describes what the check returned, not what the row expects, so the two functions are
        // tested together as a caller would chain them.
        EXPECT_EQ(DescribeCatalogProblem(check.problem, row.prefix, check.offendingName), row.text);
    }
}

TEST(PluginCatalogRules, PrefixAndBuiltinNames) {
    // A std::string, so that + can join it to the literals in the rows. This one begins after the
    // closing quote, while badName brings the quote with it.
    const std::string badPrefix = " is not 2-16 letters and digits starting with a capital";
    const std::string badName = "' does not start with the prefix followed by a capital";
    // "Midisend" fails because an 's' follows the prefix where a capital is needed, and "Midi"
    // because nothing follows it. For the length limit, "MidiS" plus 60 letters is 65 bytes and
    // refused, plus 59 digits is 64 and accepted. In {"MidiA", "MidiA", "bad"} the repeat is
    // reported, not the malformed third name, so each name gets both checks before the next one is
    // looked at. A bad prefix with an empty list reports the prefix, so that check comes before
    // the one for missing names.
    ExpectRows({
        {"Midi with MidiSend and MidiReceive", kBuiltins, false, false, "Midi", "", {"MidiSend", "MidiReceive"},
         CatalogProblem::None, "", "no problem"},
        {"Midisend: lower case after the prefix", kBuiltins, false, false, "Midi", "", {"MidiSend", "Midisend"},
         CatalogProblem::BadBuiltinName, "Midisend", "builtin 'Midisend" + badName},
        {"Midi alone", kBuiltins, false, false, "Midi", "", {"Midi"}, CatalogProblem::BadBuiltinName, "Midi",
         "builtin 'Midi" + badName},
        {"another prefix", kBuiltins, false, false, "Midi", "", {"SynthPlay"}, CatalogProblem::BadBuiltinName,
         "SynthPlay", "builtin 'SynthPlay" + badName},
        {"prefix compared with case", kBuiltins, false, false, "Midi", "", {"MIDISend"},
         CatalogProblem::BadBuiltinName, "MIDISend", "builtin 'MIDISend" + badName},
        {"an underscore", kBuiltins, false, false, "Midi", "", {"MidiSend_2"}, CatalogProblem::BadBuiltinName,
         "MidiSend_2", "builtin 'MidiSend_2" + badName},
        {"a name of 65 bytes", kBuiltins, false, false, "Midi", "", {"MidiS" + std::string(60, 'x')},
         CatalogProblem::BadBuiltinName, "MidiS" + std::string(60, 'x'),
         "builtin 'MidiS" + std::string(60, 'x') + badName},
        {"a name of 64 bytes", kBuiltins, false, false, "Midi", "", {"MidiS" + std::string(59, '9')},
         CatalogProblem::None, "", "no problem"},
        {"MidiSend twice", kBuiltins, false, false, "Midi", "", {"MidiSend", "MidiReceive", "MidiSend"},
         CatalogProblem::BuiltinListedTwice, "MidiSend", "builtin 'MidiSend' is listed twice"},
        {"the first problem wins", kBuiltins, false, false, "Midi", "", {"MidiA", "MidiA", "bad"},
         CatalogProblem::BuiltinListedTwice, "MidiA", "builtin 'MidiA' is listed twice"},
        {"no names", kBuiltins, false, false, "Midi", "", {}, CatalogProblem::NoBuiltinsListed, "",
         "it claims builtins but lists none"},
        {"midi", kBuiltins, false, false, "midi", "", {"midiSend"}, CatalogProblem::BadPrefix, "",
         "prefix 'midi'" + badPrefix},
        {"one letter", kBuiltins, false, false, "M", "", {"MSend"}, CatalogProblem::BadPrefix, "",
         "prefix 'M'" + badPrefix},
        {"17 bytes", kBuiltins, false, false, "M" + std::string(16, 'x'), "", {}, CatalogProblem::BadPrefix, "",
         "prefix 'M" + std::string(16, 'x') + "'" + badPrefix},
        {"empty", kBuiltins, false, false, "", "", {}, CatalogProblem::BadPrefix, "", "prefix ''" + badPrefix},
        {"a digit first", kBuiltins, false, false, "9Lives", "", {}, CatalogProblem::BadPrefix, "",
         "prefix '9Lives'" + badPrefix},
        {"a hyphen", kBuiltins, false, false, "Mi-di", "", {}, CatalogProblem::BadPrefix, "",
         "prefix 'Mi-di'" + badPrefix},
        {"a prefix of 16 bytes", kBuiltins, false, false, "Q" + std::string(15, 'z'), "", {"Q" + std::string(15, 'z') + "Go"},
         CatalogProblem::None, "", "no problem"},
    });
}

// Neither a longer word nor other capitals avoid a collision: Windows and WINDOW are refused as
// well as Win. One letter can decide, as Uix collides and Ux does not. Each prefix here has a
// valid shape, so BadPrefix can't hide the answer.
TEST(PluginCatalogRules, APrefixMustNotCollideWithABuiltinArea) {
    const struct {
        std::string_view prefix;
        bool collides;
    } kRows[] = {
        {"Str", true},     {"Mouse2", true},  {"Win", true},      {"Windows", true}, {"Uix", true},
        {"WINDOW", true},  {"Au", true},      {"GestureProfileX", true}, {"Wx", false},
        {"Midi", false},   {"Keys", false},   {"Sys", true},      {"Ux", false},     {"Disk", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.prefix);
        EXPECT_EQ(PrefixCollidesWithBuiltinArea(row.prefix), row.collides);
        // Declared with its type, because an empty {} would not say which overload of
        // CheckExtensionCatalog is meant.
        const std::vector<std::string_view> names;
        // Claiming events alone gets the prefix checked without requiring any builtin names, so a
        // free prefix ends in None and not in NoBuiltinsListed.
        const CatalogCheck check = CheckExtensionCatalog(false, false, kEvents, row.prefix, "", names);
        EXPECT_EQ(check.problem, row.collides ? CatalogProblem::PrefixCollidesWithBuiltinArea : CatalogProblem::None);
    }
    EXPECT_EQ(DescribeCatalogProblem(CatalogProblem::PrefixCollidesWithBuiltinArea, "Str", ""),
              "prefix 'Str' collides with a built-in area");
}

// An unclaimed part may hold anything: with no claim at all, a bad prefix, key and name together
// still pass. Builtins or events bring in the prefix, builtins alone bring in the names, and the
// engine claim brings in the key.
TEST(PluginCatalogRules, WhatIsCheckedFollowsWhatIsClaimed) {
    const std::string badKey =
        "' is not 2-16 lowercase letters and digits starting with a letter, or is reserved";
    // "script", "body", "steps" and "ahk" all have the right shape, so only their being reserved
    // can refuse them. The rows that claim several parts hold two faults each to show the order:
    // prefix "midi" is reported ahead of key "X", and so is the name "Midix".
    ExpectRows({
        {"nothing claimed", false, false, false, "bad", "BAD", {"x"}, CatalogProblem::None, "", "no problem"},
        {"events: the prefix, no names", false, false, kEvents, "Midi", "", {}, CatalogProblem::None, "",
         "no problem"},
        {"events: names are not looked at", false, false, kEvents, "Midi", "", {"bad", "bad"}, CatalogProblem::None,
         "", "no problem"},
        {"events: a bad prefix", false, false, kEvents, "midi", "", {}, CatalogProblem::BadPrefix, "",
         "prefix 'midi' is not 2-16 letters and digits starting with a capital"},
        {"engine only: the prefix is not looked at", false, kEngine, false, "", "abc", {}, CatalogProblem::None, "",
         "no problem"},
        {"engine key of 16", false, kEngine, false, "", "a" + std::string(15, '7'), {}, CatalogProblem::None, "",
         "no problem"},
        {"a capital first", false, kEngine, false, "", "Abc", {}, CatalogProblem::BadOrReservedEngineKey, "Abc",
         "engine key 'Abc" + badKey},
        {"one letter", false, kEngine, false, "", "a", {}, CatalogProblem::BadOrReservedEngineKey, "a",
         "engine key 'a" + badKey},
        {"17 bytes", false, kEngine, false, "", std::string(17, 'a'), {}, CatalogProblem::BadOrReservedEngineKey,
         std::string(17, 'a'), "engine key '" + std::string(17, 'a') + badKey},
        {"a digit first", false, kEngine, false, "", "7up", {}, CatalogProblem::BadOrReservedEngineKey, "7up",
         "engine key '7up" + badKey},
        {"an underscore", false, kEngine, false, "", "my_lua", {}, CatalogProblem::BadOrReservedEngineKey, "my_lua",
         "engine key 'my_lua" + badKey},
        {"script", false, kEngine, false, "", "script", {}, CatalogProblem::BadOrReservedEngineKey, "script",
         "engine key 'script" + badKey},
        {"body", false, kEngine, false, "", "body", {}, CatalogProblem::BadOrReservedEngineKey, "body",
         "engine key 'body" + badKey},
        {"steps", false, kEngine, false, "", "steps", {}, CatalogProblem::BadOrReservedEngineKey, "steps",
         "engine key 'steps" + badKey},
        {"ahk", false, kEngine, false, "", "ahk", {}, CatalogProblem::BadOrReservedEngineKey, "ahk",
         "engine key 'ahk" + badKey},
        {"the prefix is checked before the key", kBuiltins, kEngine, false, "midi", "X", {"MidiA"},
         CatalogProblem::BadPrefix, "", "prefix 'midi' is not 2-16 letters and digits starting with a capital"},
        {"the names are checked before the key", kBuiltins, kEngine, kEvents, "Midi", "X", {"Midix"},
         CatalogProblem::BadBuiltinName, "Midix",
         "builtin 'Midix' does not start with the prefix followed by a capital"},
        {"all three good", kBuiltins, kEngine, kEvents, "Midi", "midi2", {"MidiSend"}, CatalogProblem::None, "",
         "no problem"},
    });
}

// The overload for decoded entries must reach the same verdict as the one for plain names; here
// only the names are filled in.
TEST(PluginCatalogRules, TheEntriesOverloadChecksTheirNames) {
    std::vector<PluginBuiltinCatalogEntry> entries(2);
    entries[0].name = "MidiSend";
    entries[1].name = "MidiSend";
    // The view sees later changes to the entries, so the second check below reads the new name
    // through it. Adding or removing entries in between could leave it dangling.
    const std::span<const PluginBuiltinCatalogEntry> view(entries);
    EXPECT_EQ(CheckExtensionCatalog(kBuiltins, false, false, "Midi", "", view),
              (CatalogCheck{CatalogProblem::BuiltinListedTwice, "MidiSend"}));
    // With the repeat gone the result equals a default CatalogCheck, which therefore has to mean
    // no problem and no name.
    entries[1].name = "MidiReceive";
    EXPECT_EQ(CheckExtensionCatalog(kBuiltins, false, false, "Midi", "", view), CatalogCheck{});
}

TEST(PluginCatalogRules, AnUnknownProblemCodeHasItsOwnText) {
    // The cast values must stay outside the enumerations. A new enumerator that took 7, or 3 in
    // the next line, would turn the row into a test of a real problem, so the number has to move
    // along.
    EXPECT_EQ(DescribeCatalogProblem(static_cast<CatalogProblem>(7), "Midi", "MidiSend"), "unknown problem");
    EXPECT_EQ(DescribeEventKeyProblem(static_cast<EventKeyProblem>(3), "k"), "");
    // For event keys, None gives an empty text, where the catalogue's None gives "no problem". A
    // caller can't treat the two texts alike.
    EXPECT_EQ(DescribeEventKeyProblem(EventKeyProblem::None, "k"), "");
}

// Event keys are looser than engine keys: one letter is enough, underscores are allowed after the
// first character, and the limit is 32 bytes instead of 16. The longest accepted row is "a" plus
// 31 underscores.
TEST(PluginEventKeyRules, KeysAreLowerCaseDigitsAndUnderscoresOnce) {
    const std::string badText = "' isn't lowercase letters, digits and '_', starting with a letter, at most 32";
    const struct {
        const char* what;
        std::vector<std::string> keys;
        EventKeyProblem problem;
        // Empty both when all keys pass and when the offending key is itself empty, so only the
        // problem tells success from failure.
        std::string key;
        std::string text;
    } kRows[] = {
        {"note_on and cc_7", {"note_on", "cc_7"}, EventKeyProblem::None, "", ""},
        {"no events", {}, EventKeyProblem::None, "", ""},
        {"one letter and 32 bytes", {"a", "a" + std::string(31, '_')}, EventKeyProblem::None, "", ""},
        {"a capital first", {"note_on", "Note"}, EventKeyProblem::BadKey, "Note", "its event key 'Note" + badText},
        {"a digit first", {"7th"}, EventKeyProblem::BadKey, "7th", "its event key '7th" + badText},
        {"an underscore first", {"_x"}, EventKeyProblem::BadKey, "_x", "its event key '_x" + badText},
        {"empty", {""}, EventKeyProblem::BadKey, "", "its event key '" + badText},
        {"a capital inside", {"noteOn"}, EventKeyProblem::BadKey, "noteOn", "its event key 'noteOn" + badText},
        {"a hyphen", {"note-on"}, EventKeyProblem::BadKey, "note-on", "its event key 'note-on" + badText},
        {"33 bytes", {std::string(33, 'k')}, EventKeyProblem::BadKey, std::string(33, 'k'),
         "its event key '" + std::string(33, 'k') + badText},
        {"twice", {"note_on", "cc_7", "note_on"}, EventKeyProblem::KeyListedTwice, "note_on",
         "its event key 'note_on' appears twice"},
        {"the first problem wins", {"cc", "cc", "Bad"}, EventKeyProblem::KeyListedTwice, "cc",
         "its event key 'cc' appears twice"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        std::vector<PluginEventEntry> entries;
        // Only the key matters to these rules, so value types and texts stay empty.
        for (const std::string& key : row.keys) entries.push_back({key, {}, {}, {}, {}});
        // Keys are judged in list order: {"cc", "cc", "Bad"} reports the repeated "cc", as the
        // second entry fails before the third is reached.
        const EventKeyCheck check = CheckEventKeys(entries);
        EXPECT_EQ(check.problem, row.problem);
        EXPECT_EQ(check.offendingKey, row.key);
        // As with catalogues, the text is made from the returned result, so a wrong key would show
        // in both comparisons.
        EXPECT_EQ(DescribeEventKeyProblem(check.problem, check.offendingKey), row.text);
    }
}

}  // namespace
}  // namespace vn::app::extension
