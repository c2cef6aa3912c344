#pragma once
// Ordinal (code unit by code unit) search of a text for a pattern in worst-case linear time. A run
// cannot be stopped inside a builtin, so a naive search, quadratic on long repetitive text ('a…ab' in a
// million 'a's), would hold the run for hours; the prefix table of the pattern avoids every re-scan.
//
// Thread: any; an object is used by one thread at a time.
#include <cstddef>
#include <string_view>
#include <vector>

namespace vn::scripting {

class OrdinalSearch {
public:
    // Forward: finds first occurrences. Backward: finds the last occurrence, scanning from the end.
    enum class Direction : unsigned char { Forward, Backward };

    explicit OrdinalSearch(std::u16string_view pattern, Direction direction = Direction::Forward);

    // The first position at or after `from` where the pattern stands, or npos. The empty pattern is
    // found at `from` (when from <= size).
    std::size_t FindFirst(std::u16string_view text, std::size_t from = 0) const;
    // The position where the last occurrence starts, or npos; text.size() for the empty pattern.
    // Requires a Backward search.
    std::size_t FindLast(std::u16string_view text) const;
    // The number of non-overlapping occurrences found left to right. Requires a non-empty pattern.
    std::size_t CountNonOverlapping(std::u16string_view text) const;

private:
    std::u16string_view pattern_;
    Direction direction_;
    std::vector<std::size_t> border_;  // border_[i]: the longest proper border of the first i + 1 units
};

}  // namespace vn::scripting
