#include "Scripting/Serial/NaturalPortOrder.h"

namespace vn::scripting {
namespace {

char16_t FoldUnit(char16_t unit) noexcept { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

bool IsDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }

// -1, 0 or 1 over the units with ASCII letters folded; a shorter text that is a prefix sorts first.
int CompareFolded(std::u16string_view a, std::u16string_view b) noexcept {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = FoldUnit(a[i]);
        const char16_t y = FoldUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

struct PortNameParts {
    std::u16string_view prefix;
    std::u16string_view number;  // without leading zeros, at least one digit; empty when there is none
};

PortNameParts Split(std::u16string_view name) noexcept {
    std::size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1])) --start;
    PortNameParts parts{name.substr(0, start), name.substr(start)};
    while (parts.number.size() > 1 && parts.number.front() == u'0') parts.number.remove_prefix(1);
    return parts;
}

// Decimal digit runs without leading zeros: fewer digits is smaller, else the first differing digit.
int CompareNumbers(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool NaturalPortLess(std::u16string_view a, std::u16string_view b) noexcept {
    const PortNameParts x = Split(a);
    const PortNameParts y = Split(b);
    if (const int byPrefix = CompareFolded(x.prefix, y.prefix); byPrefix != 0) return byPrefix < 0;
    if (x.number.empty() != y.number.empty()) return x.number.empty();
    if (const int byNumber = CompareNumbers(x.number, y.number); byNumber != 0) return byNumber < 0;
    return CompareFolded(a, b) < 0;
}

std::u16string FoldPortName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& unit : folded) unit = FoldUnit(unit);
    return folded;
}

}  // namespace vn::scripting
