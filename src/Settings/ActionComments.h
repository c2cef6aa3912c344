#pragma once
// Action comments live beside the actions (Settings::action_comments) and travel inside the action
// tables of config.toml. Nothing stops two actions of a group from sharing an id, so an entry is paired
// with its action by (group id, action id) and by order: the n-th entry of a pair belongs to the n-th
// action with that pair, counting through the groups in order. An entry with an empty text holds the
// place of an action without a comment that comes before a commented one with the same ids.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Settings/Action.h"

namespace vn::config {

namespace detail {

// Orders (group id, action id) pairs of owned or viewed texts alike, so lookups need no copies.
struct CommentKeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const int group = std::string_view(a.first).compare(std::string_view(b.first));
        return group != 0 ? group < 0 : std::string_view(a.second) < std::string_view(b.second);
    }
};
using CommentKey = std::pair<std::string, std::string>;

}  // namespace detail

// Fills the list while a document is read. Entries already in the list count as the comments of
// actions read before.
class ActionCommentRecorder {
public:
    explicit ActionCommentRecorder(std::vector<ActionComment>& comments);

    // Called for every action read, in document order, with its `comments` text (empty when it has
    // none). Adds the text, after placeholders for earlier uncommented actions of the same ids.
    void Add(std::string_view groupId, std::string_view actionId, std::string_view text);

private:
    struct Counts {
        std::size_t actions = 0;  // actions with these ids read so far
        std::size_t entries = 0;  // entries of these ids in the list
    };
    std::vector<ActionComment>& comments_;
    std::map<detail::CommentKey, Counts, detail::CommentKeyLess> counts_;
};

// Hands out the comments while a document is written. The list must outlive the lookup.
class ActionCommentLookup {
public:
    explicit ActionCommentLookup(const std::vector<ActionComment>& comments);

    // The comment of the next action with these ids, in writing order; empty when it has none.
    std::string_view Next(std::string_view groupId, std::string_view actionId);

private:
    struct Slots {
        std::vector<std::size_t> entries;  // indexes into the list, in list order
        std::size_t taken = 0;             // actions with these ids written so far
    };
    const std::vector<ActionComment>& comments_;
    std::map<detail::CommentKey, Slots, detail::CommentKeyLess> slots_;
};

// Drops the placeholders that no longer hold a place: empty entries with no commented entry of the same
// ids after them. Removing actions leaves such entries behind; a written file cannot carry them, so
// keeping them would make the record in memory differ from the one read back after a save.
void DropUnneededPlaceholders(std::vector<ActionComment>& comments);

}  // namespace vn::config
