#pragma once
// Cuts the bytes a serial device sends into lines at the port's terminator. Bytes that are not yet a
// line stay pending; remembering how far they were searched keeps a long unterminated stream arriving
// in small reads from being searched again from its start on every read. A run without terminator is
// delivered in pieces once it passes 65,535 bytes, each cut moved back to the start of a UTF-8
// character so that no character is split between two lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

inline constexpr std::size_t kLongestSerialLineBytes = 65'536;

struct PendingLineBytes {
    std::string bytes;
    std::size_t searched = 0;  // no terminator begins before this offset
};

struct LinePiece {
    std::string bytes;
    bool terminated = false;  // false: a forced piece of a long run
};

// Appends every complete line (without its terminator) and every forced piece to `pieces`, in order,
// and leaves fewer than 65,536 bytes pending. An empty terminator splits nothing.
void SplitLineBytes(PendingLineBytes& pending, std::string_view terminator, std::vector<LinePiece>& pieces);

// The same, each piece decoded from UTF-8 (a bad sequence becomes U+FFFD; an empty line stays empty).
void SplitLines(PendingLineBytes& pending, std::string_view terminator, std::vector<std::u16string>& lines);

}  // namespace vn::scripting
