// Port names in the order people count them, and the laws a sort relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripting/Serial/NaturalPortOrder.h"

namespace vn::scripting {
namespace {

TEST(NaturalPortLess, OrdersAsPeopleCount) {
    // A trailing number counts by value, so COM007 comes before COM8, and the row of twenty nines
    // shows that values past 64 bits still compare. Leading zeros decide between equal values:
    // COM01 precedes COM1. COM3 and com3 are false both ways, which makes them equivalent.
    const struct {
        std::u16string_view a, b;
        bool less;
    } kRows[] = {
        {u"COM2", u"COM10", true},   {u"COM10", u"COM2", false}, {u"com3", u"COM3", false},
        {u"COM3", u"com3", false},   {u"COM3", u"COM3A", true},  {u"COM10", u"COM1A", true},
        {u"COM1A", u"COM2", false},  {u"COM", u"COM1", true},    {u"COM007", u"COM8", true},
        {u"COM01", u"COM1", true},   {u"AUX9", u"COM1", true},   {u"COM99999999999999999999", u"COM100000000000000000000", true},
        {u"", u"COM1", true},        {u"\u00C9COM1", u"\u00E9COM1", true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.a.begin(), row.a.end()) + " < " + std::string(row.b.begin(), row.b.end()));
        EXPECT_EQ(NaturalPortLess(row.a, row.b), row.less);
    }
}

TEST(NaturalPortLess, IsAStrictWeakOrder) {
    const std::vector<std::u16string> names = {u"COM1",  u"COM2",  u"COM10", u"COM1A", u"com2",  u"COM02",
                                               u"COM",   u"",      u"COM3A", u"cnc0",  u"CNCA0", u"COM0",
                                               u"COM00", u"X",     u"com10", u"COM2B", u"7",     u"07"};
    // Neither name comes before the other, which is how std::sort sees equality.
    auto equivalent = [](const std::u16string& a, const std::u16string& b) {
        return !NaturalPortLess(a, b) && !NaturalPortLess(b, a);
    };
    // All triples of the 18 names are tried, 5832 in all, because std::sort has undefined
    // behaviour when the order breaks one of these laws.
    for (const auto& a : names) {
        EXPECT_FALSE(NaturalPortLess(a, a));
        for (const auto& b : names) {
            if (NaturalPortLess(a, b)) {
                EXPECT_FALSE(NaturalPortLess(b, a));
            }
            for (const auto& c : names) {
                if (NaturalPortLess(a, b) && NaturalPortLess(b, c)) {
                    EXPECT_TRUE(NaturalPortLess(a, c));
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c));
                }
            }
        }
    }
    // COM2 precedes COM10 and COM10 precedes COM1A, so COM1A must follow COM2 too. Placing it by
    // its leading 1 would close a circle.
    std::vector<std::u16string> sorted = {u"COM10", u"COM1A", u"COM2"};
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return NaturalPortLess(a, b); });
    EXPECT_EQ(sorted, (std::vector<std::u16string>{u"COM2", u"COM10", u"COM1A"}));
}

TEST(FoldPortName, FoldsAsciiLettersOnly) {
    EXPECT_EQ(FoldPortName(u"CoM3"), u"com3");
    // Only the T changes; the letters outside ASCII stay as they are.
    EXPECT_EQ(FoldPortName(u"\u00C9T\u0130"), u"\u00C9t\u0130");
}

}  // namespace
}  // namespace vn::scripting
