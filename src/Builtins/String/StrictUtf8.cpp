/*
 * Checks bytes against the strict UTF-8 rules, turns them into UTF-16, and measures a sequence cut
 * off at the end of a run. Decoding takes two passes with the same sequence reader: the first
 * proves the whole run well formed, the second converts it and relies on that proof. The tail
 * measure stands apart: it looks at lead bytes only and validates nothing.
 */
#include "Builtins/String/StrictUtf8.h"

#include <algorithm>
#include <cstdint>

namespace vn::scripting {
namespace {

// Walks one sequence at i; its code point, or -1 when it is not well formed.
std::int32_t NextCodePoint(std::string_view bytes, std::size_t& i) noexcept {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    // i must be below the size, since the lead byte is read without a test. On failure i stays
    // where it was.
    const std::uint8_t lead = at(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return -1;
    }
    // Keeps the loop below from reading past the end; i is below the size, so the subtraction
    // can't wrap.
    if (bytes.size() - i < length) return -1;
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t b = at(i + k);
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return -1;
        // E2 82 AC: 2 from the lead byte, then 0x82, then 0x20AC.
        value = value << 6 | (b & 0x3Fu);
    }
    i += length;
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool IsStrictUtf8(std::string_view bytes) noexcept {
    if (bytes.size() >= kMaxEightBitRun) return false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // ASCII runs dominate real files: skip eight at a time.
        while (i + 8 <= bytes.size()) {
            std::uint64_t word = 0;
            for (int k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[i + k])) << (8 * k);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        // The skip can stop exactly at the end, where no lead byte is left to read.
        if (i >= bytes.size()) break;
        if (NextCodePoint(bytes, i) < 0) return false;
    }
    return true;
}

std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes) {
    if (!IsStrictUtf8(bytes)) return std::nullopt;
    std::u16string text;
    // Enough for any input: one unit for sequences of one to three bytes, two for four bytes.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint32_t c = static_cast<std::uint32_t>(NextCodePoint(bytes, i));
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else {
            // U+1F600 leaves 0xF600: its upper bits 0x3D give D83D, its lower ten bits 0x200 give
            // DE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

std::size_t TrailingIncompleteUtf8(std::string_view bytes) noexcept {
    const std::size_t window = std::min<std::size_t>(bytes.size(), 4);
    for (std::size_t k = 1; k <= window; ++k) {
        const auto b = static_cast<std::uint8_t>(bytes[bytes.size() - k]);
        if ((b & 0xC0) == 0x80) continue;
        std::size_t announced = 1;
        if ((b & 0xE0) == 0xC0) announced = 2;
        else if ((b & 0xF0) == 0xE0) announced = 3;
        else if ((b & 0xF8) == 0xF0) announced = 4;
        // A run ending in E2 82 gives 2, as three bytes were announced; with AC after them, k is 3
        // and the answer 0.
        return k < announced ? k : 0;
    }
    return 0;
}

}  // namespace vn::scripting
