// The number builtins with the system's own culture (no override): the test prefix's user locale is
// English (United States), which Wine takes from the process's LC_ALL.
#include <gtest/gtest.h>
#include <windows.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

BuiltinResult Call(BuiltinHandler handler, std::vector<Value> args) {
    ExecutionContext context;
    return handler(args, context);
}

std::string ReadNumber(std::u16string text) {
    const BuiltinResult result = Call(&Bi_StringToNumber, {Value::Text(std::move(text)), Value::Bool(false)});
    if (!result.ok) return "failed: " + result.error;
    if (result.value.IsReal()) return "Real " + base::Utf16ToUtf8(ValueToText(result.value));
    return "Integer " + std::to_string(result.value.AsInteger());
}

std::u16string WriteNumber(Value number, std::int64_t decimals) {
    const BuiltinResult result = Call(&Bi_StringFromNumber, {number, Value::Integer(decimals), Value::Bool(false)});
    return result.ok ? result.value.AsText() : u"failed: " + base::Utf8ToUtf16(result.error);
}

// Sets one item of the user's locale (as Region settings would) and puts the old text back at the end
// of the scope; the prefix is shared with the other test programs.
class ScopedUserLocaleItem {
public:
    ScopedUserLocaleItem(LCTYPE type, const wchar_t* text) : type_(type) {
        wchar_t buffer[100] = {};
        const int length = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 100);
        if (length <= 0) return;
        saved_.assign(buffer, static_cast<std::size_t>(length - 1));
        set_ = ::SetLocaleInfoW(LOCALE_USER_DEFAULT, type, text) != FALSE;
    }
    ScopedUserLocaleItem(const ScopedUserLocaleItem&) = delete;
    ScopedUserLocaleItem& operator=(const ScopedUserLocaleItem&) = delete;
    ~ScopedUserLocaleItem() {
        if (set_) ::SetLocaleInfoW(LOCALE_USER_DEFAULT, type_, saved_.c_str());
    }
    bool IsSet() const { return set_; }

private:
    LCTYPE type_;
    std::wstring saved_;
    bool set_ = false;
};

TEST(NumberTextWin32, ReadsAndWritesInTheSystemCulture) {
    ASSERT_EQ(GetUserLocaleInfoText(LocaleItem::DecimalSeparator), u".");
    ASSERT_EQ(GetUserLocaleInfoText(LocaleItem::GroupSeparator), u",");
    EXPECT_EQ(GetUserLocaleInfoText(LocaleItem::Grouping), u"3;0");
    EXPECT_EQ(GetUserLocaleInfoText(LocaleItem::NegativeSign), u"-");

    const struct {
        std::u16string text;
        std::string expected;
    } kReads[] = {
        {u"1,234.5", "Real 1234.500000"},
        {u"12,345,678", "Integer 12345678"},
        {u"\u30005\u2003", "Integer 5"},  // white space from the system's character types
        {u"1,23", "Integer 0"},
        {u"1e400", "Integer 0"},
        {u"2e-324", "Integer 0"},
    };
    for (const auto& row : kReads) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.text));
        EXPECT_EQ(ReadNumber(row.text), row.expected);
    }
    const BuiltinResult tiny = Call(&Bi_StringToNumber, {Value::Text(u"4.9e-324"), Value::Bool(false)});
    EXPECT_EQ(tiny.value, Value::Real(std::numeric_limits<double>::denorm_min()));

    const struct {
        Value number;
        std::int64_t decimals;
        std::u16string expected;
    } kWrites[] = {
        {Value::Real(1234.5), 2, u"1,234.50"},
        {Value::Integer(1234), -1, u"1,234"},
        {Value::Real(-1234567.5), 1, u"-1,234,567.5"},
        {Value::Real(-0.001), 2, u"0.00"},
        {Value::Real(0.5), -1, u"0.5"},
        {Value::Integer(std::numeric_limits<std::int64_t>::min()), 2, u"-9,223,372,036,854,775,808.00"},
        // 324 fraction digits: more than the system's formatter takes under Wine, so the "." is replaced.
        {Value::Real(std::numeric_limits<double>::denorm_min()), -1, u"0." + std::u16string(323, u'0') + u"5"},
    };
    for (const auto& row : kWrites) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.expected));
        EXPECT_EQ(WriteNumber(row.number, row.decimals), row.expected);
    }
}

TEST(NumberTextWin32, AChangedRegionSettingShowsInTheNextCall) {
    EXPECT_EQ(WriteNumber(Value::Real(1234.5), 2), u"1,234.50");
    {
        const ScopedUserLocaleItem thousands(LOCALE_STHOUSAND, L".");
        ASSERT_TRUE(thousands.IsSet());
        EXPECT_EQ(WriteNumber(Value::Real(1234.5), 2), u"1.234.50");
        // The same text as the decimal separator: the reader accepts no group separator at all.
        EXPECT_EQ(MakeUserNumberFormat().groupSeparator, u"");
        EXPECT_EQ(ReadNumber(u"1,234.5"), "Integer 0");
        EXPECT_EQ(ReadNumber(u"1.5"), "Real 1.500000");
    }
    EXPECT_EQ(WriteNumber(Value::Real(1234.5), 2), u"1,234.50");
    EXPECT_EQ(ReadNumber(u"1,234.5"), "Real 1234.500000");
}

// The en-US preset stands in for the system in the portable tests: both give the same text for the
// same request, rounding and refusals included.
TEST(NumberTextWin32, ThePresetFormatsNumbersAsTheSystemDoes) {
    const struct {
        std::u16string_view invariant;
        std::uint32_t fractionDigits;
        std::uint32_t grouping;
        std::uint32_t leadingZero;
        std::uint32_t negativeOrder;
        std::optional<std::u16string> expected;
    } kCases[] = {
        {u"1234567.25", 2, 32, 1, 1, u"12,34,567.25"},
        {u"1234567.25", 2, 30, 1, 1, u"1234,567.25"},
        {u"1234567.25", 2, 3, 1, 1, u"1,234,567.25"},
        {u"1234567.25", 2, 0, 1, 1, u"1234567.25"},
        {u"123", 0, 32, 1, 1, u"123"},
        {u"-1.5", 1, 3, 1, 0, u"(1.5)"},
        {u"-1.5", 1, 3, 1, 1, u"-1.5"},
        {u"-1.5", 1, 3, 1, 2, u"- 1.5"},
        {u"-1.5", 1, 3, 1, 3, u"1.5-"},
        {u"-1.5", 1, 3, 1, 4, u"1.5 -"},
        {u"0.5", 1, 3, 0, 1, u".5"},
        {u"-0.5", 1, 3, 0, 1, u"-.5"},
        {u".5", 1, 3, 1, 1, u"0.5"},
        {u"1.235", 2, 3, 1, 1, u"1.24"},
        {u"1.234", 2, 3, 1, 1, u"1.23"},
        {u"-9.995", 2, 3, 1, 1, u"-10.00"},
        {u"1234.5", 0, 3, 1, 1, u"1,235"},
        {u"1999.5", 0, 3, 1, 1, u"2,000"},  // (Wine drops the grouping when a carry adds a digit: 999.5)
        {u"2.5", 0, 3, 1, 1, u"3"},
        {u"1.25", 4, 3, 1, 1, u"1.2500"},
        {u"1e5", 0, 3, 1, 1, std::nullopt},
        {u"1.2x", 1, 3, 1, 1, std::nullopt},
        {u"1.2.3", 3, 3, 1, 1, std::nullopt},
        {u"1.-5", 2, 3, 1, 1, std::nullopt},
        {u"+5", 0, 3, 1, 1, std::nullopt},
        {u" 5", 0, 3, 1, 1, std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(base::Utf16ToUtf8(row.invariant) + " grouping " + std::to_string(row.grouping) + " order " +
                     std::to_string(row.negativeOrder));
        NumberFormatRequest request;
        request.fractionDigits = row.fractionDigits;
        request.grouping = row.grouping;
        request.leadingZero = row.leadingZero;
        request.negativeOrder = row.negativeOrder;
        EXPECT_EQ(PlatformCulture().FormatNumber(row.invariant, request), row.expected);
        EXPECT_EQ(PresetCulture::EnglishUnitedStates().FormatNumber(row.invariant, request), row.expected);
    }
}

// Wine's formatter overruns a 256-unit buffer with longer results; the system culture refuses those
// numbers, which are then written without grouping.
TEST(NumberTextWin32, NumbersTooLongForTheSystemFormatterAreWrittenWithoutGrouping) {
    const struct {
        double number;
        std::int64_t decimals;
    } kCases[] = {
        {1e300, 2},
        {-std::numeric_limits<double>::max(), 15},
        {std::numeric_limits<double>::max(), -1},
        {-std::numeric_limits<double>::denorm_min(), -1},
        {1e-200, -1},
    };
    for (const auto& row : kCases) {
        const std::string invariant = FormatInvariantNumber(Value::Real(row.number), static_cast<int>(row.decimals));
        SCOPED_TRACE(invariant);
        EXPECT_EQ(WriteNumber(Value::Real(row.number), row.decimals), std::u16string(invariant.begin(), invariant.end()));
    }
    // A hundred digits still go to the system and come back grouped.
    std::u16string grouped = u"1";
    for (int group = 0; group < 33; ++group) grouped += u",111";
    const NumberFormatRequest request;
    EXPECT_EQ(PlatformCulture().FormatNumber(std::u16string(100, u'1'), request), grouped);
    EXPECT_EQ(PlatformCulture().FormatNumber(std::u16string(200, u'1'), request), std::nullopt);
}

}  // namespace
}  // namespace vn::scripting
