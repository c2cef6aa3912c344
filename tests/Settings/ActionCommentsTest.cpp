#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionPrinting.h"
#include "Settings/ActionComments.h"

namespace vn::config {
namespace {

// One action as the document lists it: its group's id, its id and its `comments` text.
struct Listed {
    std::string group;
    std::string action;
    std::string text;
};

// Reading a document's actions in order gives the list; writing the same actions in order hands every
// action its own text back.
TEST(ActionComments, PairedByIdsAndOrder) {
    const struct {
        std::string_view name;
        std::vector<Listed> actions;
        std::vector<ActionComment> list;
    } kCases[] = {
        {"unique ids", {{"g", "a", "x"}, {"g", "b", ""}, {"h", "a", "y"}}, {{"g", "a", "x"}, {"h", "a", "y"}}},
        {"repeated ids", {{"g", "a", "first"}, {"g", "a", "second"}}, {{"g", "a", "first"}, {"g", "a", "second"}}},
        {"uncommented before a commented one",
         {{"g", "a", ""}, {"g", "b", "b"}, {"g", "a", ""}, {"g", "a", "third"}},
         {{"g", "b", "b"}, {"g", "a", ""}, {"g", "a", ""}, {"g", "a", "third"}}},
        {"uncommented after a commented one", {{"g", "a", "x"}, {"g", "a", ""}, {"g", "a", ""}}, {{"g", "a", "x"}}},
        {"two groups sharing an id", {{"g", "a", "in the first"}, {"g", "a", "in the second"}},
         {{"g", "a", "in the first"}, {"g", "a", "in the second"}}},
        {"no comments", {{"g", "a", ""}, {"g", "a", ""}}, {}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        std::vector<ActionComment> list;
        ActionCommentRecorder recorder(list);
        for (const Listed& action : row.actions) recorder.Add(action.group, action.action, action.text);
        EXPECT_EQ(list, row.list);

        ActionCommentLookup lookup(list);
        for (const Listed& action : row.actions) EXPECT_EQ(lookup.Next(action.group, action.action), action.text);
    }
}

TEST(ActionComments, LookupOfAListMadeElsewhere) {
    const std::vector<ActionComment> list = {{"g", "a", "one"}, {"g", "a", "two"}, {"g", "b", ""}, {"", "", "odd"}};
    ActionCommentLookup lookup(list);
    EXPECT_EQ(lookup.Next("g", "a"), "one");
    EXPECT_EQ(lookup.Next("g", "b"), "");
    EXPECT_EQ(lookup.Next("g", "c"), "");
    EXPECT_EQ(lookup.Next("h", "a"), "");
    EXPECT_EQ(lookup.Next("", ""), "odd");
    EXPECT_EQ(lookup.Next("g", "a"), "two");
    EXPECT_EQ(lookup.Next("g", "a"), "");  // more actions than entries
}

// Entries already in the list stand for actions read before.
TEST(ActionComments, RecorderContinuesAList) {
    std::vector<ActionComment> list = {{"g", "a", "old"}};
    ActionCommentRecorder recorder(list);
    recorder.Add("g", "a", "");
    recorder.Add("g", "a", "new");
    EXPECT_EQ(list, (std::vector<ActionComment>{{"g", "a", "old"}, {"g", "a", ""}, {"g", "a", "new"}}));
}

}  // namespace
}  // namespace vn::config
