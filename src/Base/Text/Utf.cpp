/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8 strictly. Both converters walk the input
 * once by index, decode each code point beyond ASCII and pass it to the encoder of the other form,
 * AppendCodePoint or AppendUtf8; a part that cannot be decoded becomes U+FFFD and the walk goes
 * on. IsWellFormedUtf8 has its own decoding and stops at the first bad sequence. No state is kept
 * between calls.
 */
#include "Base/Text/Utf.h"

#include <cstdint>

namespace vn::base {
namespace {

constexpr std::size_t kMaxConvertible = 2'147'483'647;
constexpr char16_t kReplacement = u'\uFFFD';

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Splits the code point into groups of six bits, lowest last, behind a lead byte that tells the
// length: U+20AC gives E2 82 AC. Surrogates are not checked here, so the caller has to replace
// them first, as Utf16ToUtf8 does.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The 20 bits left after the subtraction are split into two halves of ten: U+1F600 leaves
        // 0xF600, which gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8Text) {
    std::u16string out;
    if (utf8Text.empty() || utf8Text.size() > kMaxConvertible) return out;
    // No UTF-8 sequence gives more UTF-16 units than it has bytes (four bytes give two units), so
    // this holds the whole result.
    out.reserve(utf8Text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8Text.data());
    const std::size_t n = utf8Text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte; the narrower ranges exclude overlong
        // forms, surrogates and code points above U+10FFFF (Unicode's "maximal subpart" practice).
        int length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; cp = b0 & 0x1F; }
        else if (b0 == 0xE0) { length = 3; lo = 0xA0; cp = b0 & 0x0F; }
        else if (b0 >= 0xE1 && b0 <= 0xEC) { length = 3; cp = b0 & 0x0F; }
        else if (b0 == 0xED) { length = 3; hi = 0x9F; cp = b0 & 0x0F; }
        else if (b0 >= 0xEE && b0 <= 0xEF) { length = 3; cp = b0 & 0x0F; }
        else if (b0 == 0xF0) { length = 4; lo = 0x90; cp = b0 & 0x07; }
        else if (b0 >= 0xF1 && b0 <= 0xF3) { length = 4; cp = b0 & 0x07; }
        else if (b0 == 0xF4) { length = 4; hi = 0x8F; cp = b0 & 0x07; }
        else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) { complete = false; break; }
            const unsigned char b = p[j];
            // Only the second byte has a narrowed range. ED A0 fails here because hi is 0x9F, so a
            // surrogate is never decoded.
            const bool ok = (k == 1) ? (b >= lo && b <= hi) : IsContinuation(b);
            if (!ok) { complete = false; break; }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (complete) {
            AppendCodePoint(out, cp);
        } else {
            out.push_back(kReplacement);  // the valid prefix read so far is one ill-formed subsequence
        }
        // On a failure j stands on the byte that did not fit, which is then read again as a lead:
        // E2 82 41 gives U+FFFD and "A". As j is at least i + 1, the loop advances even on bad
        // input.
        i = j;
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8Text) { return Utf8ToUtf16(std::string_view(utf8Text)); }

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    if (text.empty() || text.size() > kMaxConvertible) return out;
    // Only an estimate: a single unit can need three bytes, and the string then grows.
    out.reserve(text.size() + text.size() / 2);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Runs of ASCII, the common case in scripts and configuration files, are copied a unit at a time
        // without going through the general encoder.
        std::size_t ascii = i;
        while (ascii < n && text[ascii] < 0x80) ++ascii;
        if (ascii > i) {
            const std::size_t start = out.size();
            out.resize(start + (ascii - i));
            for (std::size_t k = i; k < ascii; ++k) out[start + (k - i)] = static_cast<char>(text[k]);
            i = ascii;
            // Without this break, a text that ends in ASCII would be read past its end below.
            if (i == n) break;
        }
        const char16_t u = text[i];
        // A high surrogate counts only with a low one right behind it; alone, or as the last unit,
        // it falls to the next branch. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
        // and the extra step of i passes the low half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte fixes the length and the smallest code point that may use it, so an overlong
        // form, a surrogate or anything above U+10FFFF shows in the decoded value.
        std::size_t length = 0;
        char32_t minimum = 0;
        char32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, minimum = 0x80, codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, minimum = 0x800, codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, minimum = 0x10000, codePoint = lead & 0x07;
        } else {
            return false;  // a stray continuation byte, C0, C1 or F5 and above
        }
        // Checked once for the whole sequence, so the loop below can index without a bound.
        // Comparing with the remainder also avoids an overflow of i + length.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // E0 80 80 decodes to 0, below the minimum of 0x800; ED A0 80 decodes to 0xD800, a
        // surrogate; F4 90 80 80 decodes to 0x110000, above the range.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace vn::base
