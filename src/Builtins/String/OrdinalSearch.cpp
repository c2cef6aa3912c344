/*
 * Finds a pattern in linear time with the Knuth-Morris-Pratt scan. The constructor builds border_
 * for the chosen direction, and the find methods use it to fall back within the pattern while the
 * position in the text only moves on. Only a view of the pattern is kept, so its storage must
 * outlive the object.
 */
#include "Builtins/String/OrdinalSearch.h"

#include <cassert>

namespace vn::scripting {
namespace {

// The pattern's unit at position i counted in the search's direction.
char16_t UnitAt(std::u16string_view text, std::size_t i, OrdinalSearch::Direction direction) {
    return direction == OrdinalSearch::Direction::Forward ? text[i] : text[text.size() - 1 - i];
}

}  // namespace

OrdinalSearch::OrdinalSearch(std::u16string_view pattern, Direction direction)
    : pattern_(pattern), direction_(direction), border_(pattern.size(), 0) {
    // length is the border of the prefix read so far; on a mismatch the next shorter border is
    // tried. "abab" gives 0, 0, 1, 2.
    std::size_t length = 0;
    for (std::size_t i = 1; i < pattern_.size(); ++i) {
        const char16_t unit = UnitAt(pattern_, i, direction_);
        while (length > 0 && unit != UnitAt(pattern_, length, direction_)) length = border_[length - 1];
        if (unit == UnitAt(pattern_, length, direction_)) ++length;
        border_[i] = length;
    }
}

std::size_t OrdinalSearch::FindFirst(std::u16string_view text, std::size_t from) const {
    assert(direction_ == Direction::Forward);
    if (from > text.size()) return std::u16string_view::npos;
    if (pattern_.empty()) return from;
    std::size_t matched = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        while (matched > 0 && text[i] != pattern_[matched]) matched = border_[matched - 1];
        if (text[i] == pattern_[matched] && ++matched == pattern_.size()) return i + 1 - pattern_.size();
    }
    return std::u16string_view::npos;
}

std::size_t OrdinalSearch::FindLast(std::u16string_view text) const {
    assert(direction_ == Direction::Backward);
    if (pattern_.empty()) return text.size();
    // The same scan over both texts read from their ends: the first match found is the last one.
    std::size_t matched = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[text.size() - 1 - i];
        while (matched > 0 && unit != UnitAt(pattern_, matched, direction_)) matched = border_[matched - 1];
        // Read backwards, the unit that completes a match is its first one: "ab" in "abcab"
        // completes at i = 1, so it starts at 5 - 1 - 1 = 3.
        if (unit == UnitAt(pattern_, matched, direction_) && ++matched == pattern_.size()) return text.size() - 1 - i;
    }
    return std::u16string_view::npos;
}

std::size_t OrdinalSearch::CountNonOverlapping(std::u16string_view text) const {
    std::size_t count = 0;
    // Resuming after the whole match keeps matches apart: "aa" counts once in "aaa". An empty
    // pattern would never advance.
    for (std::size_t at = FindFirst(text); at != std::u16string_view::npos; at = FindFirst(text, at + pattern_.size()))
        ++count;
    return count;
}

}  // namespace vn::scripting
