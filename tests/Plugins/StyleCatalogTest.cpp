/*
 * Checks how a plugin's style catalogue is read and used: page bytes are parsed, pages are
 * assembled into a whole catalogue, and one style is picked from a catalogue by a random number.
 * The helpers of StylePageSupport.h write the pages as raw bytes without checking them, so broken
 * pages are built the same way as good ones. An assembly carries two things from one Accept to the
 * next, the catalogue it keeps and the one under way. Table rows that use an assembly get a fresh
 * one, so no row depends on another.
 */
#include "Plugins/Supervisor/StyleCatalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Plugins/StylePageSupport.h"

namespace vn::app {
namespace {

using namespace style_pages;

// Styles with ids from..to and keys "s<id>".
std::vector<PluginStyleEntry> Styles(std::int32_t from, std::int32_t to) {
    std::vector<PluginStyleEntry> styles;
    for (std::int32_t id = from; id <= to; ++id) styles.push_back(Style(id, "s" + std::to_string(id)));
    return styles;
}

// Keeps the order, so comparing the result checks the order of a catalogue as well as its members.
std::vector<std::int32_t> Ids(const std::vector<PluginStyleEntry>& styles) {
    std::vector<std::int32_t> ids;
    for (const PluginStyleEntry& style : styles) ids.push_back(style.id);
    return ids;
}

Bytes WithTrailingByte(Bytes bytes) {
    bytes.push_back(0);
    return bytes;
}

// The count in the page header stays as it was. by may not exceed the size, as the unsigned
// subtraction would wrap to a huge length.
Bytes Truncated(Bytes bytes, std::size_t by = 1) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

TEST(StyleCatalogPage, AWellFormedPageReadsBackAsSent) {
    // The entries sit on limits that the next test steps over: a key of 32 characters, a name of
    // 96 bytes and the flags 0x1FF. The id -5 is accepted because 0x1FF includes the negative-id
    // flag.
    const std::vector<PluginStyleEntry> styles = {
        Style(7, "glow", kStyleDefault, "Glow \xE2\x9C\xA8"),
        Style(-5, std::string(32, 'z'), 0x1FF, std::string()),
        Style(9, "a_1", kStyleLocked, std::string(96, '\xFF')),  // names are not checked as UTF-8
    };
    // Three entries from position 4 end at 7, within the total of 12. The parser takes a page from
    // the middle of a catalogue; order is the assembly's concern.
    const std::optional<StyleCatalogPage> page = ParseStyleCatalogPage(Page(12, 4, styles));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 12);
    EXPECT_EQ(page->first, 4);
    EXPECT_EQ(page->entries, styles);
}

// The page past the total has 3 + 2 = 5 against 4. The record of Styles(1, 1) takes 4 bytes of id,
// 2 of flags, 2 + 2 of key and 2 + 5 of name, so cutting 7 of its 17 bytes leaves 10 and ends it
// just after the key.
TEST(StyleCatalogPage, ABrokenRuleInvalidatesTheWholePage) {
    const struct {
        const char* what;
        Bytes payload;
    } kRows[] = {
        {"shorter than its header", {8, 0, 0, 0, 0}},
        {"a catalogue of 300 styles", Page(300, 0, Styles(1, 1))},
        {"a page past the total", Page(4, 3, Styles(1, 2))},
        {"key shuffle", Page(2, 0, {Style(1, "a"), Style(2, "shuffle")})},
        {"id 0", Page(1, 0, {Style(0, "a")})},
        {"id -1", Page(1, 0, {Negative(-1, "a")})},
        {"id -5 without the negative flag", Page(1, 0, {Style(-5, "a")})},
        {"id 5 with the negative flag", Page(1, 0, {Negative(5, "a")})},
        {"flags 512", Page(1, 0, {Style(1, "a", 0x200)})},
        {"key with upper case", Page(1, 0, {Style(1, "Glow")})},
        {"key with '-'", Page(1, 0, {Style(1, "a-b")})},
        {"empty key", Page(1, 0, {Style(1, "")})},
        {"key of 33 chars", Page(1, 0, {Style(1, std::string(33, 'k'))})},
        {"name of 97 bytes", Page(1, 0, {Style(1, "a", 0, std::string(97, 'n'))})},
        {"a trailing byte", WithTrailingByte(Page(2, 0, Styles(1, 2)))},
        {"a trailing byte after no records", WithTrailingByte(Page(0, 0, {}))},
        {"a truncated record", Truncated(Page(2, 0, Styles(1, 2)))},
        {"a record cut in its fixed part", Truncated(Page(1, 0, Styles(1, 1)), 13)},  // 4 of its 17 bytes left
        {"a record cut before its name length", Truncated(Page(1, 0, Styles(1, 1)), 7)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(ParseStyleCatalogPage(row.payload));
        StyleCatalogAssembly assembly;
        // InvalidPage must win over Refused: the page that starts at 3 is also out of order for a
        // fresh assembly.
        EXPECT_EQ(assembly.Accept(row.payload), StylePageOutcome::InvalidPage);
        EXPECT_FALSE(assembly.Complete());
    }
}

// A page continues an assembly only if it starts where the last one ended and repeats its total,
// while one starting at 0 begins anew. In the row with another total, 5 + 4 = 9 fits the page's
// own total, so the change from 8 is what refuses it. In the first restart row ids 1 to 5 are
// dropped, so 4 and 5 are no repeats and 6 completes the new total of 3.
TEST(StyleCatalogAssembly, PagesAssembleInOrderAndNothingRepeats) {
    using enum StylePageOutcome;
    const struct {
        const char* what;
        std::vector<Bytes> pages;
        std::vector<StylePageOutcome> outcomes;
        bool complete;
        // What Kept() holds after the last page: nothing if no catalogue was completed, and still
        // 1 and 2 when a further page is refused after completion.
        std::vector<std::int32_t> kept;
    } kRows[] = {
        {"first 0 and 5 of 8", {Page(8, 0, Styles(1, 5)), Page(8, 5, Styles(6, 8))}, {Awaiting, Completed}, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"one page of all", {Page(3, 0, Styles(1, 3))}, {Completed}, true, {1, 2, 3}},
        {"first 6 instead of 5", {Page(8, 0, Styles(1, 5)), Page(8, 6, Styles(6, 7))}, {Awaiting, Refused}, false, {}},
        {"a later page first", {Page(8, 5, Styles(6, 8))}, {Refused}, false, {}},
        {"another total", {Page(8, 0, Styles(1, 5)), Page(9, 5, Styles(6, 9))}, {Awaiting, Refused}, false, {}},
        {"total 0 in one empty page", {Page(0, 0, {})}, {Completed}, true, {}},
        {"an empty page for total 4", {Page(4, 0, {})}, {Refused}, false, {}},
        {"an empty later page", {Page(4, 0, Styles(1, 2)), Page(4, 2, {})}, {Awaiting, Refused}, false, {}},
        {"a duplicate id in one page", {Page(2, 0, {Style(1, "a"), Style(1, "b")})}, {Refused}, false, {}},
        {"a duplicate id across pages", {Page(2, 0, {Style(1, "a")}), Page(2, 1, {Style(1, "b")})}, {Awaiting, Refused}, false, {}},
        {"a duplicate key", {Page(2, 0, {Style(1, "a")}), Page(2, 1, {Style(2, "a")})}, {Awaiting, Refused}, false, {}},
        {"a second Default",
         {Page(2, 0, {Style(1, "a", kStyleDefault)}), Page(2, 1, {Style(2, "b", kStyleDefault)})},
         {Awaiting, Refused},
         false,
         {}},
        {"one Default", {Page(2, 0, {Style(1, "a", kStyleDefault), Style(2, "b")})}, {Completed}, true, {1, 2}},
        {"a new first page mid-assembly restarts",
         {Page(8, 0, Styles(1, 5)), Page(3, 0, Styles(4, 5)), Page(3, 2, Styles(6, 6))},
         {Awaiting, Awaiting, Completed},
         true,
         {4, 5, 6}},
        {"a restart forgets the Default seen",
         {Page(2, 0, {Style(1, "a", kStyleDefault)}), Page(1, 0, {Style(1, "a", kStyleDefault)})},
         {Awaiting, Completed},
         true,
         {1}},
        {"no continuing after a refusal",
         {Page(8, 0, Styles(1, 5)), Page(8, 5, Styles(1, 1)), Page(8, 5, Styles(6, 8))},
         {Awaiting, Refused, Refused},
         false,
         {}},
        {"no continuing after an invalid page",
         {Page(8, 0, Styles(1, 5)), Truncated(Page(8, 5, Styles(6, 8))), Page(8, 5, Styles(6, 8))},
         {Awaiting, InvalidPage, Refused},
         false,
         {}},
        {"no continuing after completion", {Page(2, 0, Styles(1, 2)), Page(2, 1, Styles(3, 3))}, {Completed, Refused}, true, {1, 2}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        StyleCatalogAssembly assembly;
        std::vector<StylePageOutcome> outcomes;
        // Pages go on to the same assembly after a failure. Where a third page follows a refused
        // or invalid one, it would have fitted the first, so its refusal shows that the failure
        // dropped the styles gathered.
        for (const Bytes& page : row.pages) outcomes.push_back(assembly.Accept(page));
        EXPECT_EQ(outcomes, row.outcomes);
        EXPECT_EQ(assembly.Complete(), row.complete);
        EXPECT_EQ(Ids(assembly.Kept()), row.kept);
    }
}

TEST(StyleCatalogAssembly, AFailedPageLeavesTheKeptCatalogue) {
    const std::vector<PluginStyleEntry> kept = {Style(1, "a", kStyleDefault, "A"), Negative(-2, "b"), Style(3, "c")};
    const struct {
        const char* what;
        std::vector<Bytes> pages;
    } kRows[] = {
        {"an invalid page", {Page(1, 0, {Style(0, "a")})}},
        {"an out-of-order page", {Page(3, 1, Styles(4, 5))}},
        {"a half catalogue, then a refusal", {Page(4, 0, Styles(7, 8)), Page(4, 2, Styles(7, 8))}},
        {"a half catalogue, then an invalid page", {Page(4, 0, Styles(7, 8)), WithTrailingByte(Page(4, 2, Styles(9, 10)))}},
        {"a half catalogue only", {Page(4, 0, Styles(7, 8))}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        StyleCatalogAssembly assembly;
        ASSERT_EQ(assembly.Accept(Page(3, 0, kept)), StylePageOutcome::Completed);
        // The outcomes are left to the test above. In the row with a refusal the second page
        // starts at the right position, 2, and fails by repeating ids 7 and 8.
        for (const Bytes& page : row.pages) (void)assembly.Accept(page);
        // Complete() speaks of the kept catalogue, so it stays true while another is half
        // assembled.
        EXPECT_TRUE(assembly.Complete());
        EXPECT_EQ(assembly.Kept(), kept);
    }
}

TEST(StyleCatalogAssembly, ResetForgetsTheCatalogueAndTheAssembly) {
    StyleCatalogAssembly assembly;
    ASSERT_EQ(assembly.Accept(Page(2, 0, Styles(1, 2))), StylePageOutcome::Completed);
    // Ids 1 and 2 are in the kept catalogue too, but repeats count only within the one being
    // assembled. Reset now has both a kept and a half-built catalogue to clear.
    ASSERT_EQ(assembly.Accept(Page(4, 0, Styles(1, 2))), StylePageOutcome::Awaiting);
    assembly.Reset();
    EXPECT_FALSE(assembly.Complete());
    EXPECT_TRUE(assembly.Kept().empty());
    // Without the reset this page would continue at position 2 and complete the four styles.
    EXPECT_EQ(assembly.Accept(Page(4, 2, Styles(3, 4))), StylePageOutcome::Refused);
    EXPECT_FALSE(assembly.Complete());
}

TEST(StyleCatalogAssembly, OnlyFailuresHaveAProblemText) {
    const struct {
        StylePageOutcome outcome;
        std::string_view text;
    } kRows[] = {
        {StylePageOutcome::Awaiting, ""},
        {StylePageOutcome::Completed, ""},
        {StylePageOutcome::InvalidPage, "a page broke the wire rules (a bound, an id, a flag or a key)"},
        {StylePageOutcome::Refused,
         "its pages were out of order, or it listed an id or key twice or more than one Default style"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(static_cast<int>(row.outcome));
        EXPECT_EQ(StylePageProblemText(row.outcome), row.text);
    }
}

// The index is random modulo the number of candidates, counted without the current style. With 9
// current, 7 and 12 remain: 5 % 2 = 1 gives 12 and 4 % 2 = 0 gives 7. The allowed list {12, -5, 7}
// is taken in catalogue order as 7, 12, -5, so random 1 gives 12 and not -5.
TEST(PickShuffleStyle, PicksAnUnlockedAllowedStyleOtherThanTheCurrent) {
    const std::vector<PluginStyleEntry> mixed = {
        Style(7, "a"), Style(9, "b"), Style(12, "c"), Style(15, "d", kStyleLocked),
        Negative(-5, "e"), Negative(-8, "f", kStyleLocked),
    };
    // Of these 301 ids only 12 is in the catalogue, so 9 % 1 = 0 picks it.
    const std::vector<std::int32_t> manyAbsent = [] {
        std::vector<std::int32_t> ids = {12};
        for (std::int32_t id = 1000; id < 1300; ++id) ids.push_back(id);
        return ids;
    }();
    const struct {
        const char* what;
        std::vector<PluginStyleEntry> catalogue;
        // An empty list allows the unlocked styles with positive ids. A negative id must be named
        // to be picked, and naming a locked style does not unlock it.
        std::vector<std::int32_t> allowed;
        std::int32_t current;
        std::uint32_t random;
        // 0 means that there was no candidate; a valid page cannot carry it as an id. The current
        // style comes back when it is the sole candidate, but not when it is locked.
        std::int32_t expected;
    } kRows[] = {
        {"7, 9, 12 with 9 current, random 5", mixed, {}, 9, 5, 12},
        {"7, 9, 12 with 9 current, random 4", mixed, {}, 9, 4, 7},
        {"7, 9, 12 with none current, random 5", mixed, {}, 0, 5, 12},
        {"7, 9, 12 with 7 current, random 0", mixed, {}, 7, 0, 9},
        {"the largest random", mixed, {}, 9, 0xFFFFFFFFu, 12},
        {"a single candidate is the current", {Style(9, "b"), Style(3, "x", kStyleLocked)}, {}, 9, 3, 9},
        {"an allowed negative id", mixed, {-5}, 0, 7, -5},
        {"an allowed negative id beside the current", mixed, {7, -5}, 7, 0, -5},
        {"the allowed list in catalogue order", mixed, {12, -5, 7}, 0, 1, 12},
        {"a negative id is out of an empty allowed list", {Negative(-5, "e")}, {}, 0, 0, 0},
        {"a locked style the allowed list names", mixed, {15, -8}, 0, 1, 0},
        {"every style locked", {Style(15, "d", kStyleLocked)}, {}, 15, 0, 0},
        {"an empty catalogue", {}, {}, 0, 0, 0},
        {"allowed ids absent from the catalogue", mixed, {100, 200}, 0, 3, 0},
        {"a long allowed list", mixed, manyAbsent, 0, 9, 12},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(PickShuffleStyle(row.catalogue, row.allowed, row.current, row.random), row.expected);
    }
}

TEST(PickShuffleStyle, EveryOtherCandidateHasOneRemainder) {
    // 300 is past what a plugin may send, for callers handing in a list of their own.
    for (const std::int32_t size : {256, 300}) {
        SCOPED_TRACE(size);
        std::vector<PluginStyleEntry> catalogue;
        std::vector<std::int32_t> expected;  // the candidates without the current, in catalogue order
        for (std::int32_t id = 1; id <= size; ++id) {
            const bool locked = id % 5 == 0;
            catalogue.push_back(Style(id, "s" + std::to_string(id), locked ? kStyleLocked : 0));
            // 256 styles leave 256 - 51 locked - 1 current = 204 candidates, and 300 leave 300 -
            // 60 - 1 = 239.
            if (!locked && id != 42) expected.push_back(id);
        }
        std::vector<std::int32_t> picked;
        // The bound is inclusive: for 204 candidates the numbers 0 to 204 make 205 picks, and the
        // last must be the first candidate again.
        for (std::uint32_t random = 0; random <= expected.size(); ++random)
            picked.push_back(PickShuffleStyle(catalogue, {}, 42, random));
        expected.push_back(expected.front());  // the remainder wraps round
        EXPECT_EQ(picked, expected);
    }
}

}  // namespace
}  // namespace vn::app
