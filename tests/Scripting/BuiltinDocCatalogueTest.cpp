/*
 * Checks the documentation rows of the script builtins against the runtime table, fixed lists of
 * expected values and the English text lookup. The tests read one shared list, by index where the
 * order matters, because a row's index is also its builtin's id, and by name through Row. Each row
 * owns a block of 32 text ids that starts at its textIdBase, and several tests rest on that
 * arithmetic. Names and categories are views, so some tests compare addresses to prove that text
 * is shared and not copied. The last test runs in a child process, where the lists have not been
 * built yet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>

#include "BuiltinDocExpectations.h"
#include "Scripting/Builtins/BuiltinDocCatalogue.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/Documentation/DocumentationText.h"
#include "Support/SpinLatch.h"

namespace vn::scripting {
namespace {

using testing::kExpectedBuiltinNames;

// These are the type numbers as the rows store them. They also serve as indexes into the two
// counting arrays further down, so a new type needs a wider array there.
constexpr std::uint8_t kBool = 0, kInteger = 1, kReal = 2, kText = 3, kWindow = 4, kAny = 5;

// Throws when the name is missing, so the test fails with that name instead of reading past the
// end. The reference stays valid because it points into the one shared list.
const BuiltinDoc& Row(std::string_view name) {
    const BuiltinDocCatalogue& rows = BuildBuiltinDocCatalogue();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const BuiltinDoc& row) { return row.name == name; });
    if (it == rows.end()) throw std::runtime_error("no row " + std::string(name));
    return *it;
}

TEST(BuiltinDocCatalogue, HasThe417BuiltinsInRuntimeTableOrder) {
    const BuiltinDocCatalogue& rows = BuildBuiltinDocCatalogue();
    const BuiltinTable& table = GetBuiltinTable();
    // Both sizes are asserted before the loop, which uses one index for the rows, the runtime
    // table and the expected names.
    ASSERT_EQ(rows.size(), std::size(kExpectedBuiltinNames));
    ASSERT_EQ(table.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, kExpectedBuiltinNames[i]);
        EXPECT_EQ(rows[i].name, table[i].name);
        // The documented parameters must match the minimum argument count, so a parameter added on
        // one side only fails here. Types and names are parallel lists, hence the second
        // assertion.
        ASSERT_EQ(rows[i].parameterTypes.size(), table[i].minimumArgumentCount);
        ASSERT_EQ(rows[i].parameterNames.size(), rows[i].parameterTypes.size());
        // Casting the index to a builtin id works only while the rows keep the order of the ids.
        const auto expected = BuiltinParameterTypes(static_cast<BuiltinId>(i));
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(rows[i].parameterTypes[k], static_cast<std::uint8_t>(expected[k]));
        EXPECT_GE(rows[i].name.size(), 7u);
        EXPECT_LE(rows[i].name.size(), 41u);
    }
    EXPECT_EQ(rows[57].name, "DisplayMonitorGetDpiFromPoint");  // not sorted by name
    EXPECT_EQ(rows[58].name, "DisplayGetPixelColorFromPoint");
}

TEST(BuiltinDocCatalogue, SampleRows) {
    struct Parameter {
        std::string_view name;
        std::uint8_t type;
    };
    // Each case gives the row index and everything the row holds. The second row shows that text
    // ids needn't follow the row order: 18656 is 8192 + 32 * 327, although its index is 1.
    const struct {
        std::size_t row;
        std::string_view name;
        std::string_view category;
        std::vector<Parameter> parameters;
        std::uint8_t returnType;
        std::uint8_t flag;
        std::uint32_t textIdBase;
    } kCases[] = {
        {0, "AutoHotkeyExecuteScript", "AutoHotkey", {{"script", kText}}, kInteger, 0, 8192},
        {1, "AutoHotkeyStartScript", "AutoHotkey", {{"script", kText}}, kInteger, 0, 18656},
        {6, "ClipboardClear", "Clipboard", {}, kBool, 1, 8320},
        {37, "ContextGetPluginEventValue", "Context", {{"index", kInteger}}, kAny, 1, 21696},
        {146, "KeyboardSetLayout", "Keyboard", {{"window", kWindow}, {"layout", kAny}}, kBool, 0, 19360},
        {159, "MathClamp", "Math", {{"value", kAny}, {"min", kAny}, {"max", kAny}}, kAny, 1, 12032},
        {169, "MathPow", "Math", {{"base", kReal}, {"exponent", kReal}}, kReal, 1, 12320},
        {328, "UIUpdateDisplayMessage", "UI",
         {{"sessionId", kInteger}, {"title", kText}, {"message", kText}, {"durationMs", kInteger},
          {"opacity", kReal}, {"location", kAny}, {"titleFontFamily", kText}, {"titleFontSizePt", kInteger},
          {"titleBold", kBool}, {"titleItalic", kBool}, {"messageFontFamily", kText},
          {"messageFontSizePt", kInteger}, {"messageBold", kBool}, {"messageItalic", kBool},
          {"foreColor", kText}, {"backColor", kText}, {"paddingPx", kInteger}, {"usePrimaryScreen", kBool},
          {"titleAlign", kInteger}, {"messageAlign", kInteger}},
         kBool, 1, 15936},
        {350, "WindowGetActive", "Window", {}, kWindow, 1, 16608},
        {405, "WindowSetAlpha", "Window", {{"window", kWindow}, {"alpha", kInteger}}, kBool, 1, 18144},
    };
    const BuiltinDocCatalogue& rows = BuildBuiltinDocCatalogue();
    for (const auto& expected : kCases) {
        SCOPED_TRACE(std::string(expected.name));
        // at() throws for an index outside the list, so a shortened catalogue fails cleanly.
        const BuiltinDoc& row = rows.at(expected.row);
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.category, expected.category);
        ASSERT_EQ(row.parameterNames.size(), expected.parameters.size());
        for (std::size_t k = 0; k < expected.parameters.size(); ++k) {
            EXPECT_EQ(row.parameterNames[k], expected.parameters[k].name);
            EXPECT_EQ(row.parameterTypes[k], expected.parameters[k].type);
        }
        EXPECT_EQ(row.returnType, expected.returnType);
        EXPECT_EQ(row.flag, expected.flag);
        EXPECT_EQ(row.textIdBase, expected.textIdBase);
    }
}

TEST(BuiltinDocCatalogue, CountsOfParameterAndResultTypes) {
    // Indexed by type number; at() turns a number above 5 into a test failure instead of a write
    // outside the array.
    std::array<int, 6> parameters{};
    std::array<int, 6> results{};
    int withoutParameters = 0;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        for (const std::uint8_t type : row.parameterTypes) ++parameters.at(type);
        ++results.at(row.returnType);
        if (row.parameterTypes.empty() && row.parameterNames.empty()) ++withoutParameters;
    }
    // Bool, Integer, Real, Text, Window, Any
    EXPECT_EQ(parameters, (std::array<int, 6>{52, 223, 15, 211, 72, 23}));
    // These add up to 417, one result for each row. The parameter counts above add up to 596, a
    // sum that returns in the number of text ids.
    EXPECT_EQ(results, (std::array<int, 6>{186, 102, 11, 91, 15, 12}));
    EXPECT_EQ(withoutParameters, 96);
    EXPECT_EQ(Row("UIUpdateDisplayMessage").parameterTypes.size(), 20u);
    // A row with 20 parameters uses 22 text ids, which still fits its block of 32.
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) EXPECT_LE(row.parameterTypes.size(), 20u);
}

TEST(BuiltinDocCatalogue, ParameterNamesAreLowerCamelCaseAndDistinctInTheirRow) {
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        SCOPED_TRACE(std::string(row.name));
        std::set<std::string_view> seen;
        for (const std::string_view name : row.parameterNames) {
            // An empty name must end the test here, because the next line reads its first
            // character.
            ASSERT_FALSE(name.empty());
            EXPECT_TRUE(name[0] >= 'a' && name[0] <= 'z') << name;
            // insert reports false for a name already in the set, so a repeated parameter name
            // within one row fails.
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
}

TEST(BuiltinDocCatalogue, FlagIsZeroExactlyOnTheListedRows) {
    const std::set<std::string_view> flagZero(std::begin(testing::kFlagZeroBuiltins), std::end(testing::kFlagZeroBuiltins));
    // The set drops duplicates, so its size also shows that the list names 90 different builtins.
    ASSERT_EQ(flagZero.size(), 90u);
    int zeros = 0;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(row.flag, flagZero.contains(row.name) ? 0 : 1);
        zeros += row.flag == 0;
    }
    // Catches a listed name that matches no row: the loop alone would pass over it, but the count
    // would then stay below 90.
    EXPECT_EQ(zeros, 90);
}

// A row takes its number from the list if it is there; the others are numbered in row order,
// skipping the listed ones. A builtin inserted in the middle without a list entry would therefore
// shift the ids of the rows behind it.
TEST(BuiltinDocCatalogue, TextNumbersFollowTheRowExceptTheListedOnes) {
    std::map<std::string_view, int> listed;
    for (const auto& entry : testing::kListedTextNumbers) listed.emplace(entry.name, entry.textNumber);
    ASSERT_EQ(listed.size(), 95u);
    int next = 0;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        SCOPED_TRACE(std::string(row.name));
        int number;
        if (const auto it = listed.find(row.name); it != listed.end()) {
            number = it->second;
        } else {
            // The counter advances for the two special rows below as well, so the rows after them
            // keep their numbers although these two are given fixed ones.
            number = next++;
            if (row.name == "WindowGetExecutableFolder") number = 276;
            if (row.name == "WindowGetExecutableName") number = 275;
        }
        // Number 0 gives 8192, and WindowSetAlpha with 18144 has number 311, since 8192 + 32 * 311
        // = 18144.
        EXPECT_EQ(row.textIdBase, 8192u + 32u * static_cast<std::uint32_t>(number));
    }
    // 417 rows less the 95 listed ones.
    EXPECT_EQ(next, 322);
}

TEST(BuiltinDocCatalogue, TextIdsAreDistinctAndEachHasItsEnglishText) {
    std::set<std::uint32_t> ids;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        SCOPED_TRACE(std::string(row.name));
        ASSERT_NE(row.textIdBase, 0u);
        // The first two ids belong to the row itself and each parameter adds one. For
        // UIUpdateDisplayMessage that is 15936 + 1 + 20 = 15957.
        const std::uint32_t last = row.textIdBase + 1 + static_cast<std::uint32_t>(row.parameterTypes.size());
        for (std::uint32_t id = row.textIdBase; id <= last; ++id) {
            // One set collects the ids of all rows, so an overlap between two blocks fails here,
            // not just a repeat within one row.
            EXPECT_TRUE(ids.insert(id).second) << id;
            EXPECT_FALSE(DocumentationEnglishText(id).empty()) << id;
        }
        // The rest of the block must have no text, so a text left behind by a removed parameter is
        // noticed.
        for (std::uint32_t id = last + 1; id < row.textIdBase + 32; ++id) EXPECT_TRUE(DocumentationEnglishText(id).empty()) << id;
    }
    // Two for each of the 417 rows and one for each of the 596 parameters: 834 + 596 = 1430.
    EXPECT_EQ(ids.size(), 1430u);
    EXPECT_EQ(*ids.begin(), 8192u);
    // The last id belongs to ContextGetPluginEventValue: 21696 + 1 + 1 for its single parameter.
    // Its text number is 422, so the numbers 0 to 422 without the six unused ones below make
    // exactly 417.
    EXPECT_EQ(*ids.rbegin(), 21698u);
    const BuiltinDoc& display = Row("UIUpdateDisplayMessage");
    EXPECT_EQ(display.textIdBase + 2, 15938u);
    EXPECT_EQ(display.textIdBase + 21, 15957u);
    EXPECT_TRUE(DocumentationEnglishText(15958).empty());
    // Text numbers 363 and 391-395 belong to no builtin.
    for (const std::uint32_t number : {363u, 391u, 392u, 393u, 394u, 395u})
        EXPECT_TRUE(DocumentationEnglishText(8192 + 32 * number).empty()) << number;
}

// A category matches when its name begins the builtin's name, in the same case, and is followed by
// a capital letter or by nothing. "WindowX" and "File" therefore match, while "Windows", "Filed",
// "File2" and "fileExists" have no category.
TEST(BuiltinDocCatalogue, CategoryRuleEdgeCases) {
    const struct {
        std::string_view name;
        std::string_view category;
    } kCases[] = {
        {"UIShowMenu", "UI"}, {"UtilityWait", "Utility"}, {"SerialPortEnumerateAll", "Serial"},
        {"StyleSet", "Style"}, {"WindowX", "Window"}, {"File", "File"},
        {"Filed", ""}, {"File2", ""}, {"fileExists", ""}, {"Windows", ""}, {"", ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::string(row.name));
        const std::string_view category = CategoryOfBuiltin(row.name);
        EXPECT_EQ(category, row.category);
        if (row.category.empty()) {
            // No match gives a view without any text behind it, which is stricter than an empty
            // one.
            EXPECT_EQ(category.data(), nullptr);
        } else {
            const auto& names = BuiltinCategoryNames();
            const auto it = std::find(names.begin(), names.end(), row.category);
            ASSERT_NE(it, names.end());
            EXPECT_EQ(category.data(), it->data());  // a view of the list entry's own text
        }
    }
}

TEST(BuiltinDocCatalogue, CategoryListAndCountsPerCategory) {
    // The counts add up to 417, so every row falls into one of these 29 categories. A new builtin
    // changes its category's count here as well as the totals in the other tests.
    const std::pair<std::string_view, int> kExpected[] = {
        {"AutoHotkey", 2}, {"Capture", 4}, {"Clipboard", 17}, {"Context", 30}, {"DateTime", 4},
        {"Display", 27}, {"Engine", 13}, {"File", 21}, {"Folder", 11}, {"GestureProfile", 6},
        {"Keyboard", 15}, {"Macro", 6}, {"Math", 19}, {"Mouse", 17}, {"Multimedia", 15},
        {"Plugin", 1}, {"Region", 5}, {"Serial", 11}, {"Shell", 15}, {"Snippet", 2},
        {"Storage", 12}, {"String", 33}, {"Style", 3}, {"System", 16}, {"Timer", 8},
        {"Tray", 2}, {"UI", 14}, {"Utility", 7}, {"Window", 81},
    };
    const auto& names = BuiltinCategoryNames();
    ASSERT_EQ(names.size(), std::size(kExpected));
    // The key is a pointer, so the map compares addresses and not letters. That is intended: a row
    // holding its own copy of a category name would be counted under another key, and the lookup
    // by the list's text would come out too low.
    std::map<const char*, int> counts;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue()) {
        ASSERT_FALSE(row.category.empty()) << row.name;
        ++counts[row.category.data()];
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(std::string(kExpected[i].first));
        EXPECT_EQ(names[i], kExpected[i].first);
        if (i > 0) {
            // Strictly ascending order also rules out a category listed twice.
            EXPECT_LT(names[i - 1], names[i]);
        }
        EXPECT_EQ(counts[names[i].data()], kExpected[i].second);  // rows view the list's own text
    }
    EXPECT_EQ(&BuiltinCategoryNames(), &names);
}

TEST(BuiltinDocCatalogue, EnglishTextsFixedForTheSampleRows) {
    for (const auto& fixed : testing::kFixedEnglishTexts) {
        // The comparison below reports only true or false, so the id in the trace is what
        // identifies a wrong text.
        SCOPED_TRACE(fixed.id);
        EXPECT_TRUE(DocumentationEnglishText(fixed.id) == fixed.text);
    }
}

TEST(BuiltinDocCatalogue, RowsWithoutParametersAllocateNothing) {
    const BuiltinDoc& row = Row("ClipboardClear");
    // Capacity 0, and not just size 0, shows that these vectors never took memory.
    EXPECT_EQ(row.parameterTypes.capacity(), 0u);
    EXPECT_EQ(row.parameterNames.capacity(), 0u);
    const BuiltinDoc copy = row;
    // The same address means that a copied row refers to the original text, so that text has to
    // outlive every copy.
    EXPECT_EQ(copy.name.data(), row.name.data());  // views copied as views
    const BuiltinDoc& alpha = Row("WindowSetAlpha");
    const BuiltinDoc alphaCopy = alpha;
    EXPECT_EQ(alphaCopy.parameterNames, alpha.parameterNames);
    // Here the vector itself is copied, but the views in it still point to the same characters.
    EXPECT_EQ(alphaCopy.parameterNames[0].data(), alpha.parameterNames[0].data());
}

TEST(BuiltinDocCatalogue, TwoCallsReturnOneList) {
    // Callers may keep references into the catalogue, which is sound only while each call returns
    // the same object.
    EXPECT_EQ(&BuildBuiltinDocCatalogue(), &BuildBuiltinDocCatalogue());
}

void TakeTheCatalogueFromEightThreadsAtOnce() {
    constexpr int kThreads = 8;
    // Holds every thread back until all eight have arrived, so that their first calls fall
    // together and race to build the lists.
    vn::testing::SpinLatch start(kThreads);
    // Each thread writes only its own element, and the elements are read after the joins, so no
    // lock is needed.
    std::array<const BuiltinDocCatalogue*, kThreads> seen{};
    std::array<const std::vector<BuiltinCategory>*, kThreads> categories{};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.ArriveAndWait();
            seen[i] = &BuildBuiltinDocCatalogue();
            categories[i] = &BuiltinCategoryNames();
        });
    for (std::thread& thread : threads) thread.join();
    bool same = true;
    for (int i = 1; i < kThreads; ++i) same = same && seen[i] == seen[0] && categories[i] == categories[0];
    // This runs in the child process of the death test, where the exit code carries the result to
    // the parent. It is 0 only if all threads got the same two lists and both were complete.
    std::exit(same && seen[0]->size() == 417 && categories[0]->size() == 29 ? 0 : 1);
}

TEST(BuiltinDocCatalogueDeathTest, EightThreadsOnAFreshStartSeeOneCompleteList) {
    // The threadsafe style starts the test program anew for the child instead of only forking it.
    // Lists already built by earlier tests are then not there, and the eight threads really make
    // the first calls.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TakeTheCatalogueFromEightThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vn::scripting
