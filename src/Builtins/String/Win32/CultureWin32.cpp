// The user's regional settings from the system, read anew at every call.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "Base/Win32/WideText.h"
#include "Builtins/String/Culture.h"

namespace vn::scripting {
namespace {

// At least as long as the system's result for a number text: every integer digit followed by a group
// separator, the fraction padded to the digits asked for, and room for the longest negative pattern.
std::size_t FormattedLengthBound(std::u16string_view invariantText, const NumberFormatRequest& request) {
    const std::size_t point = invariantText.find(u'.');
    const std::size_t integer = point == std::u16string_view::npos ? invariantText.size() : point;
    const std::size_t fraction = point == std::u16string_view::npos ? 0 : invariantText.size() - point - 1;
    return integer * (1 + request.groupSeparator.size()) + request.decimalSeparator.size() +
           std::max<std::size_t>(fraction, request.fractionDigits) + 8;
}

class Win32Culture final : public ICulture {
public:
    std::u16string LocaleText(LocaleItem item) const override {
        const LCTYPE type = static_cast<LCTYPE>(item);
        const int needed = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, nullptr, 0);
        if (needed <= 1) return {};
        std::wstring buffer(static_cast<std::size_t>(needed), L'\0');
        const int written = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer.data(), needed);
        if (written <= 1) return {};
        buffer.resize(static_cast<std::size_t>(written - 1));
        return base::ToUtf16(buffer);
    }

    std::optional<std::uint32_t> LocaleNumber(LocaleItem item) const override {
        DWORD value = 0;
        if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, static_cast<LCTYPE>(item) | LOCALE_RETURN_NUMBER,
                              reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(wchar_t)) == 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }

    std::optional<std::u16string> FormatNumber(std::u16string_view invariantText,
                                               const NumberFormatRequest& request) const override {
        // Wine builds the result in a 256-unit buffer on its stack without a bound: a longer one (a
        // double near its limits in fixed notation) corrupts that stack, comes out wrong or ends the
        // process. Such a number is refused here, so the caller writes it without grouping.
        if (FormattedLengthBound(invariantText, request) > 255) return std::nullopt;
        std::wstring value = base::ToWide(invariantText);
        std::wstring decimal = base::ToWide(request.decimalSeparator);
        std::wstring group = base::ToWide(request.groupSeparator);
        NUMBERFMTW format{};
        format.NumDigits = request.fractionDigits;
        format.LeadingZero = request.leadingZero;
        format.Grouping = request.grouping;
        format.lpDecimalSep = decimal.data();
        format.lpThousandSep = group.data();
        format.NegativeOrder = request.negativeOrder;
        const int needed = ::GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, value.c_str(), &format, nullptr, 0);
        if (needed <= 1) return std::nullopt;
        std::wstring buffer(static_cast<std::size_t>(needed), L'\0');
        const int written = ::GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, value.c_str(), &format, buffer.data(), needed);
        if (written <= 1) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(written - 1));
        return base::ToUtf16(buffer);
    }

    bool IsSpaceFrom0100(char16_t unit) const override {
        const wchar_t character = static_cast<wchar_t>(unit);
        WORD type = 0;
        return ::GetStringTypeW(CT_CTYPE1, &character, 1, &type) && (type & C1_SPACE) != 0;
    }

    std::optional<int> Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) const override {
        if (a.size() > static_cast<std::size_t>(INT_MAX) || b.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
        // An empty view may have no storage; the call wants a pointer all the same.
        const wchar_t* textA = a.empty() ? L"" : base::AsWide(a).data();
        const wchar_t* textB = b.empty() ? L"" : base::AsWide(b).data();
        const int order = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, ignoreCase ? LINGUISTIC_IGNORECASE : 0, textA,
                                            static_cast<int>(a.size()), textB, static_cast<int>(b.size()), nullptr,
                                            nullptr, 0);
        switch (order) {
            case CSTR_LESS_THAN: return -1;
            case CSTR_EQUAL: return 0;
            case CSTR_GREATER_THAN: return 1;
            default: return std::nullopt;
        }
    }

    config::LocaleName CaseLocale() const override { return std::nullopt; }
};

}  // namespace

const ICulture& PlatformCulture() {
    static const Win32Culture culture;
    return culture;
}

}  // namespace vn::scripting
