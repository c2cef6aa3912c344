/*
 * Turns bytes of unknown encoding into UTF-16, as a whole or as one wanted line with a line count.
 * A mark at the start decides the encoding; without one, an early zero byte refuses the content,
 * then strict UTF-8 is tried, then the system's ANSI code page. The line scan reads chunk by chunk
 * and feeds 8-bit content to a UTF-8 validator and a line walker side by side, because a bad byte
 * far from the wanted line can still change how that line decodes. The functions that take a path
 * sit on top, and some of them log the refusal.
 */
#include "Builtins/File/TextFileDecoding.h"

#include <bit>
#include <cstring>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Builtins/String/CodePages.h"
#include "Builtins/String/StrictUtf8.h"

namespace vn::scripting {
namespace {

bool HasZeroByte(std::string_view bytes) { return std::memchr(bytes.data(), 0, bytes.size()) != nullptr; }

// The bytes 41 00 give 0x0041 in little-endian order. An odd last byte is dropped: 5 bytes make 2
// units. The casts to uint8_t keep a byte above 0x7F from being sign-extended into the other half.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto second = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return text;
}

std::optional<std::u16string> DecodeLegacy(std::string_view bytes) {
    return ConvertCodePageBytes(GetSystemAnsiCodePage(), bytes, CodePageStrictness::Lenient);
}

}  // namespace

TextFileMark DetectTextFileMark(std::string_view content) {
    if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") return TextFileMark::Utf8;
    if (content.size() >= 2 && content.substr(0, 2) == "\xFF\xFE") return TextFileMark::Utf16Le;
    if (content.size() >= 2 && content.substr(0, 2) == "\xFE\xFF") return TextFileMark::Utf16Be;
    return TextFileMark::None;
}

std::optional<std::u16string> DecodeTextFileBytes(std::string_view content) {
    switch (DetectTextFileMark(content)) {
        case TextFileMark::Utf8:
            // A file that holds just the mark is empty text, not a failure.
            if (content.size() == 3) return std::u16string();
            return DecodeStrictUtf8(content.substr(3));  // no fallback: the mark said UTF-8
        case TextFileMark::Utf16Le: return Utf16Units(content.substr(2), false);
        case TextFileMark::Utf16Be: return Utf16Units(content.substr(2), true);
        case TextFileMark::None: break;
    }
    // Comes before the UTF-8 attempt because a zero byte is valid UTF-8 and would pass there.
    // Content marked as UTF-16 has returned already; its plain Latin letters are full of zero
    // bytes.
    if (HasZeroByte(content.substr(0, kBinaryTestBytes))) return std::nullopt;
    if (content.empty()) return std::u16string();
    // UTF-8 has to be tried first: the lenient legacy decoding would accept UTF-8 bytes too and
    // turn one accented letter into several characters.
    if (auto text = DecodeStrictUtf8(content)) return text;
    return DecodeLegacy(content);
}

// Each chunk is joined to the tail the last one left. If the two bytes C3 A9 are split between
// chunks, C3 waits in pending_ and is judged together with A9. After the first bad byte the answer
// is final and later chunks are ignored.
void Utf8StreamValidator::Feed(std::string_view chunk) {
    if (!valid_) return;
    pending_.append(chunk);
    const std::size_t incomplete = TrailingIncompleteUtf8(pending_);
    const std::string_view complete = std::string_view(pending_).substr(0, pending_.size() - incomplete);
    if (!IsStrictUtf8(complete)) valid_ = false;  // also a run of 2^31 bytes or more
    // Just the incomplete tail stays. The view points into pending_, so it must not be read after
    // this.
    pending_.erase(0, complete.size());
}

namespace {

// How many bytes come before the first CR or LF (all of them when there is none).
std::size_t UnitsBeforeBreak(const char* bytes, std::size_t count) {
    // Multiplying kOnes by a byte value copies it into all eight bytes of a word.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since the address need not be aligned
        // for 8 bytes.
        std::memcpy(&word, bytes + i, 8);
        const std::uint64_t lf = word ^ (kOnes * 0x0A), cr = word ^ (kOnes * 0x0D);
        // The XOR turns a byte equal to the break into zero; subtracting one from a zero byte sets
        // its high bit, and the mask keeps that bit. A break in byte 2 sets bit 23, and 23 / 8
        // gives 2.
        const std::uint64_t found = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
        // The lowest flagged byte is exact (a borrow only reaches bytes above a true match); the loads
        // are little-endian on every platform this builds for.
        if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
    // The last bytes, fewer than eight, are looked at one by one so that no load runs past the
    // end.
    for (; i < count; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') return i;
    }
    return count;
}

// The walk of the line scan, shared by both unit widths. Units are bytes (8-bit mode) or code units.
class LineWalker {
public:
    explicit LineWalker(std::int64_t index) : index_(index) {}

    // Walks the units; returns false once the collected line passes the length cap.
    template <typename Unit>
    void Walk(const Unit* units, std::size_t count, std::basic_string<Unit>& collected, bool& ascii,
              std::size_t collectCap, bool& tooLong) {
        // The walker's state outlives the call, so a line, or a CR LF pair, may be spread over
        // several chunks.
        for (std::size_t k = 0; k < count; ++k) {
            if constexpr (sizeof(Unit) == 1) {
                // Outside the wanted line only the breaks matter: skip to the next one eight bytes at a time.
                if (line_ != index_) {
                    // A run of 0 means a break is right here; it falls through to the code below,
                    // which counts it.
                    const std::size_t run = UnitsBeforeBreak(units + k, count - k);
                    if (run > 0) {
                        hasContent_ = true;
                        pendingCr_ = false;  // the unit after a CR was no LF
                        // One less than the run because the loop adds one: from 10, a run of 5
                        // leads to 14 and then to the break at 15.
                        k += run - 1;
                        continue;
                    }
                }
            }
            const auto unit = static_cast<std::uint32_t>(units[k]);
            if (pendingCr_) {
                pendingCr_ = false;
                // The LF of a CR LF pair: the CR has already ended the line, so "a\r\nb" is two
                // lines and not three.
                if (unit == 10) continue;
            }
            if (unit == 13 || unit == 10) {
                // A line counts as found only when it is complete, so its collected text can then
                // be used.
                if (line_ == index_) found_ = true;
                ++line_;
                pendingCr_ = unit == 13;
                hasContent_ = false;
                // Leaves the rest of the chunk unwalked, with line_ at index_ + 1.
                if (found_ && stopWhenFound_) return;
                continue;
            }
            hasContent_ = true;
            if (line_ == index_) {
                // Past the cap the line is still walked, just not collected, so memory stays
                // bounded while breaks are still seen.
                if (collected.size() >= collectCap) {
                    tooLong = true;
                } else {
                    collected.push_back(units[k]);
                    if (sizeof(Unit) == 1 && unit > 0x7F) ascii = false;
                }
            }
        }
    }

    // Counts a last line that has no break: "a\nb" gives 2, "a\n" gives 1 and empty content 0.
    // Call it only at the real end of the content, or an unfinished line would be counted as a
    // whole one.
    void End() {
        if (hasContent_) {
            if (line_ == index_) found_ = true;
            ++line_;
            hasContent_ = false;
        }
    }

    bool Found() const { return found_; }
    std::int64_t Lines() const { return line_; }
    void StopWhenFound() { stopWhenFound_ = true; }

private:
    std::int64_t index_;
    // The index of the current line, and so also the number of lines ended so far.
    std::int64_t line_ = 0;
    // The last unit was a CR. Kept between calls so that a CR LF cut by a chunk's end is one
    // break.
    bool pendingCr_ = false;
    bool hasContent_ = false;
    bool found_ = false;
    bool stopWhenFound_ = false;
};

// Takes over the first chunk, which the caller has already read; start skips the 2 bytes of the
// mark and applies to that chunk alone.
LineScanResult ScanUtf16(IChunkSource& source, std::vector<char>& chunk, std::size_t got, std::size_t start,
                         bool bigEndian, std::int64_t index) {
    LineScanResult result;
    LineWalker walker(index);
    // Each unit has its value whatever follows, so nothing later can change the line and the walk
    // may end with it.
    if (index >= 0) walker.StopWhenFound();
    std::u16string collected;
    bool ascii = true, tooLong = false;
    std::u16string units;
    int carry = -1;  // a byte whose partner is in the next chunk
    for (;;) {
        units.clear();
        std::size_t k = start;
        // Completes the unit cut by the last chunk's end; its first byte is in carry and the
        // second is the first byte here.
        if (carry >= 0 && k < got) {
            const auto a = static_cast<std::uint8_t>(carry), b = static_cast<std::uint8_t>(chunk[k]);
            units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
            carry = -1;
            ++k;
        }
        for (; k + 1 < got; k += 2) {
            const auto a = static_cast<std::uint8_t>(chunk[k]), b = static_cast<std::uint8_t>(chunk[k + 1]);
            units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
        }
        // A read may give an odd number of bytes. If no further chunk comes, this byte is dropped.
        if (k < got) carry = static_cast<std::uint8_t>(chunk[k]);
        walker.Walk(units.data(), units.size(), collected, ascii, kMaxLineUnits, tooLong);
        // Leaves without End, so the count covers the lines up to the wanted one.
        if (index >= 0 && walker.Found()) break;
        start = 0;
        got = source.Read(chunk.data(), chunk.size());
        if (got == 0) {
            walker.End();
            break;
        }
    }
    if (tooLong) {
        result.status = LineScanStatus::LooksBinary;
        return result;
    }
    result.lineCount = walker.Lines();
    result.lineFound = walker.Found();
    if (result.lineFound) result.lineText = std::move(collected);
    return result;
}

}  // namespace

LineScanResult ScanTextLines(IChunkSource& source, std::int64_t index) {
    LineScanResult result;
    std::vector<char> chunk(kTextFileChunkBytes);
    std::size_t got = source.Read(chunk.data(), chunk.size());
    const std::string_view first(chunk.data(), got);
    const TextFileMark mark = DetectTextFileMark(first);
    if (mark == TextFileMark::Utf16Le || mark == TextFileMark::Utf16Be)
        return ScanUtf16(source, chunk, got, 2, mark == TextFileMark::Utf16Be, index);

    const bool marked = mark == TextFileMark::Utf8;
    std::size_t start = marked ? 3 : 0;
    if (!marked && HasZeroByte(first.substr(0, kBinaryTestBytes))) {
        result.status = LineScanStatus::LooksBinary;
        return result;
    }
    // For a count alone without a mark the encoding does not matter, because the breaks are found
    // by their byte values. With a mark, a bad byte anywhere refuses the file, so it is checked
    // even then.
    const bool validate = marked || index >= 0;
    Utf8StreamValidator validator;
    LineWalker walker(index);
    std::string collected;
    bool ascii = true, tooLong = false, stoppedEarly = false;
    // A line's bytes may take up to three per unit; the decoded length is checked again below.
    const std::size_t collectCap = 3 * kMaxLineUnits;
    while (got > 0) {
        const std::string_view part(chunk.data() + start, got - start);
        if (validate) validator.Feed(part);
        walker.Walk(part.data(), part.size(), collected, ascii, collectCap, tooLong);
        // Reading can stop once the line's decoding is settled: it is plain ASCII, or a bad byte
        // has already ruled out UTF-8. Otherwise a bad byte further on could still switch the line
        // to the legacy code page. A marked file is read to its end because such a byte refuses
        // it.
        if (index >= 0 && walker.Found() && !marked && (ascii || !validator.Valid())) {
            stoppedEarly = true;
            break;
        }
        start = 0;
        got = source.Read(chunk.data(), chunk.size());
    }
    // After an early stop the last line seen may go on in the next chunk, so it is not closed.
    if (!stoppedEarly) walker.End();
    // A sequence still incomplete at the end of the file is no valid UTF-8; after an early stop it
    // is merely cut and says nothing.
    const bool isUtf8 = validator.Valid() && (stoppedEarly || !validator.HasPending());
    if (marked && !isUtf8) {
        result.status = LineScanStatus::LooksBinary;
        return result;
    }
    result.lineCount = walker.Lines();
    result.lineFound = walker.Found();
    if (result.lineFound && !collected.empty()) {
        auto text = tooLong ? std::nullopt : (isUtf8 ? DecodeStrictUtf8(collected) : DecodeLegacy(collected));
        // The byte cap of 50,331,648 allows for three bytes per unit, so an ASCII line of
        // 20,000,000 bytes passes it and is stopped here, having more than 16,777,216 units.
        if (!text || text->size() > kMaxLineUnits) {
            result.status = LineScanStatus::LooksBinary;
            return result;
        }
        result.lineText = std::move(*text);
    }
    return result;
}

LineScanResult ScanTextFileLines(std::u16string_view path, std::int64_t index) {
    const auto source = OpenFileForReading(path);
    if (!source) {
        LineScanResult result;
        result.status = LineScanStatus::CannotOpen;
        return result;
    }
    return ScanTextLines(*source, index);
}

std::optional<FilePrefix> ReadFilePrefix(std::u16string_view path) {
    const auto source = OpenFileForReading(path);
    if (!source) return std::nullopt;
    FilePrefix prefix;
    // Asks for one byte more than is kept: getting it shows that the file goes on, without a
    // separate query of its size.
    prefix.bytes.resize(kTextFileChunkBytes + 1);
    std::size_t have = 0;
    // One read may give less than asked, so reading goes on until the buffer is full or the source
    // ends.
    while (have < prefix.bytes.size()) {
        const std::size_t got = source->Read(prefix.bytes.data() + have, prefix.bytes.size() - have);
        if (got == 0) break;
        have += got;
    }
    prefix.moreFollows = have > kTextFileChunkBytes;
    prefix.bytes.resize(have > kTextFileChunkBytes ? kTextFileChunkBytes : have);
    return prefix;
}

bool ReadExistingTextFile(std::u16string_view path, bool& exists, base::StringId refusal, TextFileMark* mark,
                          std::uint32_t* legacyCodePage) {
    exists = false;
    if (legacyCodePage) *legacyCodePage = 0;
    // A folder, a missing path and an undetermined status all pass with exists false.
    if (QueryPathStatus(path) != PathStatus::RegularFile) return true;
    exists = true;
    auto prefix = ReadFilePrefix(path);
    if (!prefix) return true;
    const TextFileMark found = DetectTextFileMark(prefix->bytes);
    // Set only once the prefix has been read; on the earlier returns the caller's own value stays.
    if (mark) *mark = found;
    std::string_view bytes = prefix->bytes;
    // A character cut by the end of the prefix must not spoil strict UTF-8.
    if (prefix->moreFollows && found != TextFileMark::Utf16Le && found != TextFileMark::Utf16Be)
        bytes.remove_suffix(TrailingIncompleteUtf8(bytes));
    if (!DecodeTextFileBytes(bytes)) {
        LogFileMessage(refusal, path);
        return false;
    }
    // The start has decoded by now, so unmarked bytes that are not strict UTF-8 can only have come
    // through the legacy code page.
    if (legacyCodePage && found == TextFileMark::None && !bytes.empty() && !IsStrictUtf8(bytes))
        *legacyCodePage = GetSystemAnsiCodePage();
    return true;
}

// The status is asked before the scan so that a missing file gets its own message, apart from a
// file that is there but cannot be opened.
std::optional<LineScanResult> ReadTextFileForBuiltin(std::u16string_view builtinName, std::u16string_view path,
                                                     std::int64_t index) {
    if (QueryPathStatus(path) != PathStatus::RegularFile) {
        LogFileMessage(base::StringId::TextFileNotFound, builtinName, path);
        return std::nullopt;
    }
    LineScanResult scan = ScanTextFileLines(path, index);
    switch (scan.status) {
        case LineScanStatus::Ok: return scan;
        case LineScanStatus::CannotOpen: LogFileMessage(base::StringId::TextFileReadFailed, builtinName, path); break;
        case LineScanStatus::LooksBinary:
            LogFileMessage(base::StringId::TextFileBinaryRefused, builtinName, path);
            break;
    }
    return std::nullopt;
}

// With one argument the second is empty, so a text that uses %2 needs both.
void LogFileMessage(base::StringId id, std::u16string_view first, std::u16string_view second) {
    const std::u16string text = base::LoadLocalizedString(id, 1024);
    base::PrintSystemLine(base::FormatMessageText(text, {std::u16string(first), std::u16string(second)}));
}

}  // namespace vn::scripting
