// Request 76: whether a script, a steps program or a regular expression would compile, with the
// problems as the configuration window shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigWindow/ScriptCheckRequest.h"

namespace vn::app::control {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a payload of kind, text length in UTF-16 units and the units, low bytes first: 16,001 is
// sent as 0x81, 0x3E. The tail is not counted in the length, which lets a test add bytes beyond
// the declared text.
Bytes Request(std::uint8_t kind, std::u16string_view text, Bytes tail = {}) {
    Bytes payload{kind, static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8)};
    for (const char16_t unit : text) payload.insert(payload.end(), {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
    payload.insert(payload.end(), tail.begin(), tail.end());
    return payload;
}

// One problem {50, 0, 0, [kind]} after the flag 1.
Bytes RegexProblem(std::string_view kind) {
    // Ten bytes hold the problem's three numbers; then come 1 for a single text, its length and
    // two bytes per character. "paren" gives 16 + 10 = 26 bytes.
    Bytes reply{1, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, static_cast<std::uint8_t>(kind.size()), 0};
    for (const char c : kind) reply.insert(reply.end(), {static_cast<std::uint8_t>(c), 0});
    return reply;
}

TEST(ScriptCheckRequest, ARegularExpressionsErrorIsNamedByItsKind) {
    const struct {
        std::u16string pattern;
        std::string_view kind;
    } kRows[] = {{u"(", "paren"}, {u")", "paren"}, {u"[a", "brack"}, {u"a{2,1}", "badbrace"}, {u"\\", "escape"},
                 {u"*a", "badrepeat"}, {u"[z-a]", "range"}, {u"\\2(a)", "backref"}};
    // Whole replies are compared, so a second problem or a nonzero position would fail too.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(CheckScriptReply(Request(2, row.pattern)), RegexProblem(row.kind));
    }
    EXPECT_EQ(CheckScriptReply(Request(2, u"^a+(b|c)$")), (Bytes{0, 0, 0}));
    EXPECT_EQ(RegexErrorKindName(999), "other");
}

TEST(ScriptCheckRequest, ScriptsAndStepsComeBackWithTheirCompilersProblems) {
    EXPECT_EQ(CheckScriptReply(Request(0, u"x = 1 + 2;")), (Bytes{0, 0, 0}));
    const std::optional<Bytes> broken = CheckScriptReply(Request(0, u"x = (1 + ;"));
    ASSERT_TRUE(broken);
    // Guards the indexing of bytes 0 to 2 below. Only the flag and the count are checked, which
    // leaves the compiler free to word its problem differently.
    ASSERT_GE(broken->size(), 3u);
    EXPECT_EQ((*broken)[0], 1);
    EXPECT_EQ((*broken)[1] | ((*broken)[2] << 8), 1);
    EXPECT_EQ(CheckScriptReply(Request(0, std::u16string(16001, u'x'))), (Bytes{2, 0, 0})) << "too long to check";
    // Blank steps may or may not compile, so both 0 and 1 pass; only 2, the answer for a text over
    // the limit, fails.
    EXPECT_NE(CheckScriptReply(Request(1, std::u16string(16000, u' '))).value().at(0), 2) << "16,000 units are checked";
}

// In order: a kind beyond 2, a byte after the declared text, five units declared with one present,
// and a payload without even a kind. None may be answered with a flag, not even 2.
TEST(ScriptCheckRequest, APayloadOfAnyOtherFormGetsNoReply) {
    EXPECT_FALSE(CheckScriptReply(Request(3, u"x")));
    EXPECT_FALSE(CheckScriptReply(Request(0, u"x", {0})));
    EXPECT_FALSE(CheckScriptReply(Bytes{0, 5, 0, 'x', 0}));
    EXPECT_FALSE(CheckScriptReply(Bytes{}));
}

}  // namespace
}  // namespace vn::app::control
