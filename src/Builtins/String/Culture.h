#pragma once
// The user's regional settings as the String builtins (and the number reader of the Math evaluator)
// see them: locale items, number formatting, the space test above U+00FF, collation and the locale
// that case mapping follows. Every call reads the platform anew, so a change in the region settings
// applies to the next builtin call; nothing is cached between calls.
//
// The Windows build asks the system (GetLocaleInfoEx, GetNumberFormatEx, GetStringTypeW,
// CompareStringEx, all for the user's default locale); the native build stands in with the en-US
// preset. Tests select a preset for the whole process with ScopedCultureOverride.
//
// Thread: any. Implementations hold no mutable state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Settings/CaseMapper.h"

namespace vn::scripting {

// The locale items the builtins read; the values are the system's LCTYPE numbers.
enum class LocaleItem : std::uint32_t {
    DecimalSeparator = 0x0E,     // LOCALE_SDECIMAL
    GroupSeparator = 0x0F,       // LOCALE_STHOUSAND
    Grouping = 0x10,             // LOCALE_SGROUPING, such as "3;0" or "3;2;0"
    LeadingZero = 0x12,          // LOCALE_ILZERO (a number)
    NativeDigits = 0x13,         // LOCALE_SNATIVEDIGITS
    NegativeSign = 0x51,         // LOCALE_SNEGATIVESIGN
    NegativeNumberOrder = 0x1010 // LOCALE_INEGNUMBER (a number)
};

// The fields of the system's NUMBERFMTW that the number writer fills.
struct NumberFormatRequest {
    std::uint32_t fractionDigits = 0;
    std::uint32_t leadingZero = 1;
    std::uint32_t grouping = 3;  // NUMBERFMTW's Grouping: 3 for "3;0", 32 for "3;2;0", 30 for "3"
    std::u16string decimalSeparator = u".";
    std::u16string groupSeparator = u",";
    std::uint32_t negativeOrder = 1;  // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

class ICulture {
public:
    virtual ~ICulture() = default;
    // A text item of the user's default locale; empty when the platform gives none.
    virtual std::u16string LocaleText(LocaleItem item) const = 0;
    // A numeric item (LOCALE_RETURN_NUMBER); nothing when the query fails.
    virtual std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const = 0;
    // An invariant number text ("-1234.5") in the given format, as GetNumberFormatEx writes it; nothing
    // when the platform refuses.
    virtual std::optional<std::u16string> FormatNumber(std::u16string_view invariantText,
                                                       const NumberFormatRequest& request) const = 0;
    // Whether a unit from U+0100 up is a space (C1_SPACE of the character-type query).
    virtual bool IsSpaceFrom0100(char16_t unit) const = 0;
    // The language's order of two texts: -1, 0 or 1; nothing when the platform call fails.
    virtual std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const = 0;
    // The locale whose casing rules apply (none: the user's default locale).
    virtual config::LocaleName CaseLocale() const = 0;
};

// The culture every builtin call uses now: a test's override, else the platform's.
const ICulture& CurrentCulture();
// Each build's own (Windows: the system; native: the en-US preset).
const ICulture& PlatformCulture();

// A fixed record standing in for a locale: separators, grouping, negative sign, native digits, the
// Unicode White_Space units from U+0100 up, and an order that compares case-folded text first and puts
// small letters before capitals on a tie. Number formatting follows the record.
class PresetCulture final : public ICulture {
public:
    struct Data {
        std::u16string name;
        std::u16string decimalSeparator;
        std::u16string groupSeparator;
        std::u16string grouping;
        std::u16string negativeSign;
        std::u16string nativeDigits;
        std::uint32_t leadingZero = 1;
        std::uint32_t negativeOrder = 1;
    };
    explicit PresetCulture(Data data) : data_(std::move(data)) {}

    static const PresetCulture& Invariant();
    static const PresetCulture& EnglishUnitedStates();
    static const PresetCulture& German();
    static const PresetCulture& French();
    static const PresetCulture& Hindi();
    static const PresetCulture& Turkish();

    const Data& GetData() const { return data_; }
    std::u16string LocaleText(LocaleItem item) const override;
    std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const override;
    std::optional<std::u16string> FormatNumber(std::u16string_view invariantText,
                                               const NumberFormatRequest& request) const override;
    bool IsSpaceFrom0100(char16_t unit) const override;
    std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const override;
    config::LocaleName CaseLocale() const override;

private:
    Data data_;
};

// Makes `culture` the one CurrentCulture gives, for the whole process, until destroyed. For tests: set
// it while no run is calling builtins.
class ScopedCultureOverride {
public:
    explicit ScopedCultureOverride(const ICulture& culture);
    ScopedCultureOverride(const ScopedCultureOverride&) = delete;
    ScopedCultureOverride& operator=(const ScopedCultureOverride&) = delete;
    ~ScopedCultureOverride();

private:
    const ICulture* previous_;
};

// White space of script text: U+0009 to U+000D, U+0020, U+0085, U+00A0, and every unit from U+0100 up
// that the culture marks as space. Shared by StringTrim and the number reader.
bool IsScriptWhiteSpace(char16_t unit, const ICulture& culture);
// The text without white space at either end.
std::u16string_view TrimScriptWhiteSpace(std::u16string_view text, const ICulture& culture);

// Linguistic case mapping in the culture's casing locale; the text unchanged when it is empty, longer
// than 2,147,483,647 units, or the platform refuses.
std::u16string MapTextCase(std::u16string_view text, config::CaseMapping mapping, const ICulture& culture);

}  // namespace vn::scripting
