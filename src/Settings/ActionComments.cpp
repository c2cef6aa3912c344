/*
 * Keeps comments paired with actions by counting the actions that share a pair of ids. The
 * recorder counts while reading and the lookup while writing, so both must see the actions in the
 * same order, uncommented ones included.
 */
#include "Settings/ActionComments.h"

#include <set>

namespace vn::config {

ActionCommentRecorder::ActionCommentRecorder(std::vector<ActionComment>& comments) : comments_(comments) {
    for (const ActionComment& entry : comments_) {
        Counts& counts = counts_[{entry.group_id, entry.action_id}];
        ++counts.entries;
        // An entry already listed stands for one action, so both counts start equal.
        counts.actions = counts.entries;
    }
}

void ActionCommentRecorder::Add(std::string_view groupId, std::string_view actionId, std::string_view text) {
    auto it = counts_.find(std::pair(groupId, actionId));
    if (it == counts_.end()) it = counts_.emplace(detail::CommentKey(groupId, actionId), Counts{}).first;
    Counts& counts = it->second;
    ++counts.actions;
    if (text.empty()) return;
    // Three actions with the same ids and the texts "", "" and "x" reach this point with actions 3
    // and entries 0: two placeholders go in, then "x" as the third entry.
    while (counts.entries + 1 < counts.actions) {
        comments_.push_back({std::string(groupId), std::string(actionId), std::string()});
        ++counts.entries;
    }
    comments_.push_back({std::string(groupId), std::string(actionId), std::string(text)});
    ++counts.entries;
}

ActionCommentLookup::ActionCommentLookup(const std::vector<ActionComment>& comments) : comments_(comments) {
    for (std::size_t i = 0; i < comments_.size(); ++i)
        slots_[{comments_[i].group_id, comments_[i].action_id}].entries.push_back(i);
}

std::string_view ActionCommentLookup::Next(std::string_view groupId, std::string_view actionId) {
    const auto it = slots_.find(std::pair(groupId, actionId));
    if (it == slots_.end()) return {};
    Slots& slots = it->second;
    // Uncommented actions take a slot too, which keeps later ones aligned.
    const std::size_t index = slots.taken++;
    return index < slots.entries.size() ? std::string_view(comments_[slots.entries[index]].comments)
                                        : std::string_view();
}

void DropUnneededPlaceholders(std::vector<ActionComment>& comments) {
    std::set<detail::CommentKey, detail::CommentKeyLess> commentedLater;
    std::vector<bool> keep(comments.size(), true);
    // Walking backwards means the set already holds the ids of every commented entry further on.
    for (std::size_t i = comments.size(); i-- > 0;) {
        const ActionComment& entry = comments[i];
        const auto key = std::pair<std::string_view, std::string_view>(entry.group_id, entry.action_id);
        if (!entry.comments.empty())
            commentedLater.emplace(entry.group_id, entry.action_id);
        else if (!commentedLater.contains(key))
            keep[i] = false;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < comments.size(); ++i)
        if (keep[i]) {
            // An entry already in its place is skipped, since moving a string onto itself can lose
            // its text.
            if (kept != i) comments[kept] = std::move(comments[i]);
            ++kept;
        }
    comments.resize(kept);
}

}  // namespace vn::config
