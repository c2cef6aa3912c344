// The text format of storage.toml and what its loader decides from the file's status.
#include "Storage/ScriptStorageFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vn::config {
namespace {

TEST(ScriptStorageFile, TheFourKindsOfValueRoundTripWithTheirTypes) {
    // The smallest 64-bit integer is written as a subtraction because 9223372036854775808 does not
    // fit a long long before the minus sign applies.
    const PersistentValueMap values = {
        {u"enabled", true},
        {u"count", std::int64_t{42}},
        {u"ratio", 0.5},
        {u"greeting", std::u16string(u"Grüße, 世界")},
        {u"key with spaces and ünïcode", std::u16string(u"line one\nline two")},
        {u"big", std::int64_t{-9223372036854775807LL - 1}},
    };
    const std::string text = FormatScriptStorage(values);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this header.
    EXPECT_EQ(text.rfind("# Vantrel script storage -- values scripts keep across restarts\n"
                         "# (StorageSetPersistentValue). Plain text, never encrypted: don't keep\n"
                         "# secrets here. Regenerated in full on every save.\n\n",
                         0),
              0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(ParseScriptStorage(text, u"C:\\cfg\\storage.toml"), values);
    // No values is still a valid file: it must read as an empty map, not as the empty optional
    // that stands for broken text.
    EXPECT_EQ(ParseScriptStorage(FormatScriptStorage({}), u""), PersistentValueMap{});
}

// Keys and texts that need quoting or escapes, and doubles whose text must keep their kind and bits.
TEST(ScriptStorageFile, AwkwardKeysAndNumbersReadBackUnchanged) {
    // The key with the embedded null needs its length of 4 spelled out, or the string would end
    // after "nul".
    const PersistentValueMap values = {
        {u"line\nbreak", true},
        {u"\r\n", std::int64_t{1}},
        {u"\u00E9\n\n", false},
        {u"quote \" and back\\slash", std::u16string(u"'''\"\"\"")},
        {std::u16string(u"nul\0", 4), std::u16string(u"\x0001\x001F\x007F\t")},
        {u"", 5.0},
        {u"negative zero", -0.0},
        {u"tiny", 4.9406564584124654e-324},
        {u"huge", 1e308},
        {u"infinite", -std::numeric_limits<double>::infinity()},
        {u"[values]", std::u16string(u"# not a comment")},
    };
    const std::string text = FormatScriptStorage(values);
    const auto back = ParseScriptStorage(text, u"");
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, values) << text;
    // -0.0 compares equal to 0.0, so the map comparison above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(std::get<double>(back->at(u"negative zero"))));
    // The decimal point keeps the type: written as 5, the value would read back as an integer.
    EXPECT_NE(text.find("\"\" = 5.0\n"), std::string::npos) << text;
    // NaN is unequal even to itself, so it would fail the map comparison and is checked apart.
    const auto nan = ParseScriptStorage(FormatScriptStorage({{u"nan", std::numeric_limits<double>::quiet_NaN()}}), u"");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(std::get<double>(nan->at(u"nan"))));
}

// A value of an unsupported type costs only itself, and a missing or mistyped values table gives
// an empty map. Only text that is not TOML gives no map at all, so the caller can tell "nothing
// stored" from "unreadable".
TEST(ScriptStorageFile, ValuesOfOtherTypesAreDroppedAndBrokenTextIsRefused) {
    const struct {
        const char* name;
        std::string text;
        std::optional<PersistentValueMap> values;
    } kRows[] = {
        {"arrays, tables and dates dropped",
         "[values]\nlist = [1, 2]\nwhen = 2024-01-31\ninner = { a = 1 }\nkept = 'yes'\n",
         PersistentValueMap{{u"kept", std::u16string(u"yes")}}},
        {"no values table", "other = 1\n", PersistentValueMap{}},
        {"values is not a table", "values = 3\n", PersistentValueMap{}},
        {"empty file", "", PersistentValueMap{}},
        {"syntax error", "[values]\nbroken = \n", std::nullopt},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseScriptStorage(row.text, u""), row.values);
    }
}

// A file whose status cannot be read is left alone (and nothing is saved over it), never taken for an
// absent file that the first save would replace.
TEST(ScriptStorageFile, TheLoaderDecidesFromTheFileStatusBeforeReading) {
    // The size limit is inclusive: kMaxScriptStorageBytes is read, one byte more is moved aside. A
    // failed probe leads to LeaveAlone whatever the error number, and only Missing counts as no
    // file. A folder gets Read like an existing file, so this decision does not single it out.
    const struct {
        const char* name;
        FileProbe probe;
        StorageProbeDecision decision;
    } kRows[] = {
        {"no file", {FileProbeState::Missing, false, 0, 2}, StorageProbeDecision::NoFile},
        {"access denied", {FileProbeState::Failed, false, 0, 5}, StorageProbeDecision::LeaveAlone},
        {"sharing violation", {FileProbeState::Failed, false, 0, 32}, StorageProbeDecision::LeaveAlone},
        {"exactly 256 MiB", {FileProbeState::Exists, false, kMaxScriptStorageBytes, 0}, StorageProbeDecision::Read},
        {"one byte more", {FileProbeState::Exists, false, kMaxScriptStorageBytes + 1, 0}, StorageProbeDecision::MoveAside},
        {"empty", {FileProbeState::Exists, false, 0, 0}, StorageProbeDecision::Read},
        {"a folder", {FileProbeState::Exists, true, 0, 0}, StorageProbeDecision::Read},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StorageDecisionForProbe(row.probe), row.decision);
    }
}

}  // namespace
}  // namespace vn::config
