/*
 * Checks that each diagnostic line reaches the printer installed last, with its stream number
 * unchanged, and that the end of a scope hands the role back to the printer before it.
 */
#include "Base/Diagnostics/DiagnosticPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vn::base {
namespace {

class CapturingPrinter final : public IDiagnosticPrinter {
public:
    // The view is copied into an owned string because the lines are compared only after the print
    // calls have returned.
    void Print(int stream, std::u16string_view line) override { lines.emplace_back(stream, std::u16string(line)); }
    std::vector<std::pair<int, std::u16string>> lines;
};

TEST(DiagnosticPrint, AScopedPrinterTakesLinesAndGivesBackThePreviousOne) {
    CapturingPrinter outer;
    CapturingPrinter inner;
    {
        ScopedDiagnosticPrinter outerScope(outer);
        PrintSystemLine(u"first");
        {
            ScopedDiagnosticPrinter innerScope(inner);
            PrintUserLine(u"second");
            PrintDiagnosticLine(-1, u"third");
        }
        PrintSystemLine(u"fourth");
    }
    // Both scopes have ended by now, so neither list may gain this line.
    PrintSystemLine(u"dropped by the stand-in");

    using Lines = std::vector<std::pair<int, std::u16string>>;
    EXPECT_EQ(outer.lines, (Lines{{kSystemStream, u"first"}, {kSystemStream, u"fourth"}}));
    EXPECT_EQ(inner.lines, (Lines{{kUserStream, u"second"}, {-1, u"third"}}));
}

}  // namespace
}  // namespace vn::base
