/*
 * Checks the readers for single TOML values, from raw conversion up to settings with fallbacks and
 * issues. IntegerLikeValue and FloatLikeValue sort a node into usable, not a number of this kind,
 * or numeric but unusable. The readers above them follow the same split: a value of the wrong kind
 * usually falls back silently, while a number that cannot be used is reported as code@path=value.
 * The later cases cover flags, text, named values and colours, where an absent or unusable value
 * leaves the field as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ConfigTestSupport.h"
#include "Settings/Color.h"
#include "Settings/Enumerations.h"
#include "Settings/TomlValue.h"
#include "Settings/ValueReaders.h"

namespace vn::config {
namespace {

using testing::Describe;
using testing::ParseToml;

const IssueLocation kGeneral{IssueLocationKind::General, {}, {}, {}};

// Booleans count as 1 and 0, and whole floats as integers. A fraction such as 7.5 is None, the
// same as text, while nan, infinities and floats beyond 64 bits are Unusable.
TEST(TomlValues, IntegerLike) {
    // The limits are uneven: -2^63 is a valid integer, but 2^63 is one past the maximum and is
    // refused. 9223372036854774784 is 2^63 - 1024, the largest double below that limit.
    const struct {
        std::string_view toml;
        NumberState state;
        std::int64_t value;
        // The number as an issue would quote it, filled in just for Unusable. The sign of nan is
        // dropped, that of -inf is kept.
        std::string_view text;
    } kCases[] = {
        {"v = 7", NumberState::Value, 7, ""},
        {"v = -7", NumberState::Value, -7, ""},
        {"v = 7.0", NumberState::Value, 7, ""},
        {"v = -0.0", NumberState::Value, 0, ""},
        {"v = 7.5", NumberState::None, 0, ""},
        {"v = true", NumberState::Value, 1, ""},
        {"v = false", NumberState::Value, 0, ""},
        {"v = '7'", NumberState::None, 0, ""},
        {"v = [7]", NumberState::None, 0, ""},
        {"v = 1979-05-27", NumberState::None, 0, ""},
        {"other = 7", NumberState::None, 0, ""},
        {"v = nan", NumberState::Unusable, 0, "nan"},
        {"v = -nan", NumberState::Unusable, 0, "nan"},
        {"v = inf", NumberState::Unusable, 0, "inf"},
        {"v = -inf", NumberState::Unusable, 0, "-inf"},
        {"v = 1e30", NumberState::Unusable, 0, "1e+30"},
        {"v = 9223372036854775808.0", NumberState::Unusable, 0, "9223372036854775808"},
        {"v = -9223372036854775808.0", NumberState::Value, std::numeric_limits<std::int64_t>::min(), ""},
        {"v = 9223372036854774784.0", NumberState::Value, 9223372036854774784, ""},
        {"v = 9223372036854775807", NumberState::Value, std::numeric_limits<std::int64_t>::max(), ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        const IntegerLike number = IntegerLikeValue(FindNode(table, "v"));
        EXPECT_EQ(number.state, row.state);
        // The value is compared just for usable numbers; in the other states it carries no
        // meaning.
        if (row.state == NumberState::Value) { EXPECT_EQ(number.value, row.value); }
        EXPECT_EQ(number.text, row.text);
    }
}

// Integers are accepted up to 2^53 = 9007199254740992 in either direction, the range in which a
// double holds every integer exactly. One more on either side gives None. Booleans are not numbers
// here, unlike in the integer conversion.
TEST(TomlValues, FloatLike) {
    const struct {
        std::string_view toml;
        NumberState state;
        double value;
    } kCases[] = {
        {"v = 1.5", NumberState::Value, 1.5},
        {"v = -0.25", NumberState::Value, -0.25},
        {"v = 7", NumberState::Value, 7.0},
        {"v = 9007199254740992", NumberState::Value, 9007199254740992.0},
        {"v = -9007199254740992", NumberState::Value, -9007199254740992.0},
        {"v = 9007199254740993", NumberState::None, 0},
        {"v = -9007199254740993", NumberState::None, 0},
        {"v = true", NumberState::None, 0},
        {"v = '1.5'", NumberState::None, 0},
        {"v = nan", NumberState::Unusable, 0},
        {"v = inf", NumberState::Unusable, 0},
        {"v = -inf", NumberState::Unusable, 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        const FloatLike number = FloatLikeValue(FindNode(table, "v"));
        EXPECT_EQ(number.state, row.state);
        if (row.state == NumberState::Value) { EXPECT_EQ(number.value, row.value); }
    }
}

// Integers count as flags, with any non-zero value true, but floats do not: 0.0 gives no flag
// although the integer conversion would take it as 0. An empty text is a value of its own and
// differs from an absent key.
TEST(TomlValues, BoolLikeAndString) {
    const struct {
        std::string_view toml;
        std::optional<bool> flag;
        std::optional<std::string_view> text;
    } kCases[] = {
        {"v = true", true, std::nullopt}, {"v = false", false, std::nullopt}, {"v = 0", false, std::nullopt},
        {"v = -3", true, std::nullopt},   {"v = 0.0", std::nullopt, std::nullopt}, {"v = 'true'", std::nullopt, "true"},
        {"v = ''", std::nullopt, ""},     {"other = 1", std::nullopt, std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        EXPECT_EQ(BoolLikeValue(FindNode(table, "v")), row.flag);
        EXPECT_EQ(StringAt(table, "v"), row.text);
    }
}

// The fallbacks 99 and 9 differ from the values in the rows, so a result shows whether the
// fallback was used. The byte reader accepts 1 to 255, so false, read as 0, is fine for the first
// reader and reported by the second.
TEST(NumberReaders, UInt32AndPositiveByte) {
    const struct {
        std::string_view toml;
        std::uint32_t uint32;
        std::vector<std::string> uint32Issues;
        std::uint8_t byte;
        std::vector<std::string> byteIssues;
    } kCases[] = {
        {"v = 7", 7, {}, 7, {}},
        {"v = 7.0", 7, {}, 7, {}},
        {"v = 7.5", 99, {}, 9, {}},
        {"v = '7'", 99, {}, 9, {}},
        {"v = true", 1, {}, 1, {}},
        {"v = false", 0, {}, 9, {"1@general.v=0"}},
        {"v = 0", 0, {}, 9, {"1@general.v=0"}},
        {"v = -1", 99, {"1@general.v=-1"}, 9, {"1@general.v=-1"}},
        {"v = 255", 255, {}, 255, {}},
        {"v = 256", 256, {}, 9, {"1@general.v=256"}},
        {"v = 4294967295", 4294967295u, {}, 9, {"1@general.v=4294967295"}},
        {"v = 4294967296", 99, {"1@general.v=4294967296"}, 9, {"1@general.v=4294967296"}},
        {"v = nan", 99, {"1@general.v=nan"}, 9, {"1@general.v=nan"}},
        {"v = -inf", 99, {"1@general.v=-inf"}, 9, {"1@general.v=-inf"}},
        {"v = 1e30", 99, {"1@general.v=1e+30"}, 9, {"1@general.v=1e+30"}},
        {"other = 1", 99, {}, 9, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        ConfigIssueList issues;
        EXPECT_EQ(ReadUInt32(table, "v", 99, kGeneral, &issues), row.uint32);
        EXPECT_EQ(Describe(issues), row.uint32Issues);
        // Both readers use the same list, so the first one's issues must go before the second is
        // checked.
        issues.clear();
        EXPECT_EQ(ReadPositiveByte(table, "v", 9, kGeneral, &issues), row.byte);
        EXPECT_EQ(Describe(issues), row.byteIssues);
        // Without an issue list the same fallback applies, silently.
        EXPECT_EQ(ReadUInt32(table, "v", 99, kGeneral, nullptr), row.uint32);
    }
}

// Both ends of the range, 0 and 4294967295, pass unchanged. One step outside either end returns
// the fallback with an issue.
TEST(NumberReaders, NarrowToUInt32) {
    ConfigIssueList issues;
    EXPECT_EQ(NarrowToUInt32(0, 5u, "k", kGeneral, &issues), 0u);
    EXPECT_EQ(NarrowToUInt32(4294967295, 5u, "k", kGeneral, &issues), 4294967295u);
    EXPECT_EQ(NarrowToUInt32(-1, 5u, "k", kGeneral, &issues), 5u);
    // The fallback may itself be empty, and it is then returned as it is.
    EXPECT_EQ(NarrowToUInt32(4294967296, std::nullopt, "k", kGeneral, &issues), std::nullopt);
    EXPECT_EQ(Describe(issues), (std::vector<std::string>{"1@general.k=-1", "1@general.k=4294967296"}));
}

// false switches the setting off and gives an empty optional, which is not the same as 0, a normal
// value. true names no number, so it is reported and the fallback 500 is used.
TEST(NumberReaders, OptionalUInt32) {
    const struct {
        std::string_view toml;
        std::optional<std::uint32_t> expected;
        bool rewrite;
        std::vector<std::string> issues;
    } kCases[] = {
        {"other = 1", 500u, true, {}},
        {"v = false", std::nullopt, false, {}},
        {"v = true", 500u, false, {"1@general.v=true"}},
        {"v = 0", 0u, false, {}},
        {"v = 750.0", 750u, false, {}},
        {"v = 750.5", 500u, false, {}},
        {"v = '750'", 500u, false, {}},
        {"v = -1", 500u, false, {"1@general.v=-1"}},
        {"v = 4294967296", 500u, false, {"1@general.v=4294967296"}},
        {"v = nan", 500u, false, {"1@general.v=nan"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        // Starts false so that a row shows whether the reader set it. That happens for an absent
        // key; a value that is present but bad leaves it alone.
        bool rewrite = false;
        EXPECT_EQ(ReadOptionalUInt32(ParseToml(row.toml), "v", 500u, rewrite, kGeneral, &issues), row.expected);
        EXPECT_EQ(rewrite, row.rewrite);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Both limits are inclusive. The fallback is not checked against them: 20 is returned even for the
// range 100 to 1000. 3000000000 lies within 0 to 4294967295 but does not fit 32 signed bits, so it
// gives the fallback without an issue, while the row with the INT32 limits reports it.
TEST(NumberReaders, Int32InRange) {
    const struct {
        std::string_view toml;
        std::int64_t minimum;
        std::int64_t maximum;
        std::int32_t expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"v = 200", 0, 200, 200, {}},
        {"v = 0", 0, 200, 0, {}},
        {"v = 201", 0, 200, 20, {"1@general.v=201"}},
        {"v = -1", 0, 200, 20, {"1@general.v=-1"}},
        {"v = -2147483648", INT32_MIN, INT32_MAX, INT32_MIN, {}},
        {"v = 3000000000", INT32_MIN, INT32_MAX, 20, {"1@general.v=3000000000"}},
        {"v = 3000000000", 0, 4294967295, 20, {}},
        {"v = 100.0", 100, 1000, 100, {}},
        {"v = inf", 100, 1000, 20, {"1@general.v=inf"}},
        {"v = 'x'", 100, 1000, 20, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        EXPECT_EQ(ReadInt32InRange(ParseToml(row.toml), "v", 20, row.minimum, row.maximum, kGeneral, &issues), row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// The reader changes the field in place and leaves it alone when the value is unusable. nan and
// the infinities are reported; a boolean, or an integer a double cannot hold exactly, is passed
// over silently.
TEST(NumberReaders, FloatKeysRejectNonFiniteValues) {
    const struct {
        std::string_view toml;
        double expected;
        std::vector<std::string> issues;
    } kCases[] = {
        {"v = 0.5", 0.5, {}},
        {"v = 2", 2.0, {}},
        {"v = 9007199254740993", 0.85, {}},
        {"v = true", 0.85, {}},
        {"v = nan", 0.85, {"1@general.v=nan"}},
        {"v = +inf", 0.85, {"1@general.v=inf"}},
        {"v = -inf", 0.85, {"1@general.v=-inf"}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        double field = 0.85;
        ReadFloat(ParseToml(row.toml), "v", field, kGeneral, &issues);
        EXPECT_EQ(field, row.expected);
        EXPECT_EQ(Describe(issues), row.issues);
    }
}

// Each row goes through both readers. A value of the wrong kind leaves the previous content, so
// 'false' in quotes does not change the flag but does replace the text, and an empty text
// overwrites "old".
TEST(ValueRules, FlagAndText) {
    const struct {
        std::string_view toml;
        bool flag;
        std::string text;
    } kCases[] = {
        {"v = false", false, "old"}, {"v = 0", false, "old"},   {"v = 2", true, "old"},
        {"v = 0.0", true, "old"},    {"v = 'false'", true, "false"}, {"v = ''", true, ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        const toml::table table = ParseToml(row.toml);
        bool flag = true;
        ReadFlag(table, "v", flag);
        EXPECT_EQ(flag, row.flag);
        std::string text = "old";
        ReadText(table, "v", text);
        EXPECT_EQ(text, row.text);
    }
    // The wide overload converts the text to UTF-16; the accented letter, which takes more than
    // one byte in UTF-8, shows that bytes are not simply widened.
    std::u16string wide = u"Segoe UI";
    ReadText(ParseToml("v = 'Noto Sans \u00e9'"), "v", wide);
    EXPECT_EQ(wide, u"Noto Sans \u00e9");
}

// Names are matched exactly: 'Dark' keeps the old theme and is reported. A value that is no string
// is ignored silently, and an absent key requests a rewrite instead of raising an issue.
TEST(ValueRules, NamesAndColours) {
    const struct {
        std::string_view toml;
        Theme theme;
        bool rewrite;
        std::vector<std::string> issues;
    } kCases[] = {
        {"theme = 'dark'", Theme::Dark, false, {}},
        {"theme = 'Dark'", Theme::System, false, {"1@general.theme=Dark"}},
        {"theme = 1", Theme::System, false, {}},
        {"other = 1", Theme::System, true, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.toml);
        ConfigIssueList issues;
        bool rewrite = false;
        Theme theme = Theme::System;
        ReadEnumValue(ParseToml(row.toml), "theme", theme, ParseTheme, kGeneral, issues, &rewrite);
        EXPECT_EQ(theme, row.theme);
        EXPECT_EQ(rewrite, row.rewrite);
        EXPECT_EQ(Describe(issues), row.issues);
    }
    ConfigIssueList issues;
    // The colour and the issue list are shared by the two reads below, so their order matters: the
    // second must keep what the first stored.
    ColorArgb color = 0xFF5B8CFF;
    // Six digits carry no alpha, so the result gets 0xFF in the top byte: '#1f1f1f' becomes
    // 0xFF1F1F1F. The null pointer shows that the rewrite flag is optional.
    ReadEnumValue(ParseToml("c = '#1f1f1f'"), "c", color, ParseColor, kGeneral, issues, nullptr);
    EXPECT_EQ(color, 0xFF1F1F1Fu);
    // Without the leading '#' the text is refused. The colour keeps its value, and the single
    // issue in the list comes from this call.
    ReadEnumValue(ParseToml("c = '1f1f1f'"), "c", color, ParseColor, kGeneral, issues, nullptr);
    EXPECT_EQ(color, 0xFF1F1F1Fu);
    EXPECT_EQ(Describe(issues), (std::vector<std::string>{"1@general.c=1f1f1f"}));
}

}  // namespace
}  // namespace vn::config
