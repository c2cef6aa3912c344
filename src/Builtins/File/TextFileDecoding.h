#pragma once
// Text files that other programs wrote: UTF-8 with or without a mark, UTF-16 with a mark, or the
// machine's legacy ANSI code page; content that looks binary (a 0x00 among the first 8,000 bytes of
// a file without a mark) is refused rather than garbled. One set of rules, applied three ways: the
// whole content (FileReadText), the start of a file about to be written (FileEditText,
// FileAppendText), and a streamed line scan (FileReadLineAt, FileGetLineCount) that holds one chunk
// of 65,536 bytes whatever the file's size.
//
// Thread: any; nothing is kept between calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Builtins/File/FileOperations.h"

namespace vn::scripting {

inline constexpr std::size_t kTextFileChunkBytes = 65'536;
inline constexpr std::size_t kBinaryTestBytes = 8'000;
// The longest line the line builtins give, in UTF-16 units: the cap of every builtin's result.
inline constexpr std::size_t kMaxLineUnits = 16'777'216;

enum class TextFileMark : std::uint8_t { None, Utf8, Utf16Le, Utf16Be };

// The mark the content starts with (UTF-8 only with 3 bytes or more).
TextFileMark DetectTextFileMark(std::string_view content);

// The whole content as text, or nothing when it is not text. Line breaks stay as they are.
std::optional<std::u16string> DecodeTextFileBytes(std::string_view content);

// Strict UTF-8 over a stream of chunks: an incomplete sequence at a chunk's end waits for the next.
class Utf8StreamValidator {
public:
    void Feed(std::string_view chunk);
    bool Valid() const { return valid_; }
    bool HasPending() const { return !pending_.empty(); }

private:
    std::string pending_;  // at most 3 bytes between calls
    bool valid_ = true;
};

enum class LineScanStatus : std::uint8_t { Ok = 0, CannotOpen = 1, LooksBinary = 2 };

struct LineScanResult {
    LineScanStatus status = LineScanStatus::Ok;
    std::int64_t lineCount = 0;
    bool lineFound = false;
    std::u16string lineText;
};

// Counts the lines of the source (CR, LF and CR LF are breaks; a last line without a break counts
// when it has characters) and collects line `index` (from 0; a negative index asks for the count
// alone). With an index, reading stops as soon as the rest cannot change how the line decodes; the
// count then covers only the lines seen. A line longer than kMaxLineUnits is refused as binary.
LineScanResult ScanTextLines(IChunkSource& source, std::int64_t index);

// The same over a file; CannotOpen when it cannot be opened.
LineScanResult ScanTextFileLines(std::u16string_view path, std::int64_t index);

struct FilePrefix {
    std::string bytes;         // the first 65,536 bytes at most
    bool moreFollows = false;  // the file holds more
};
// Nothing when the file cannot be opened.
std::optional<FilePrefix> ReadFilePrefix(std::u16string_view path);

// Before a file is overwritten or appended to: false when a regular file is at the path whose start
// is not text (the refusal, %1 the path, has then been logged on the System stream); true otherwise,
// also when there is no file or it cannot be opened (the write that follows decides). exists tells
// whether a regular file is there; mark (when given) receives the mark of its start, and legacyCodePage
// (when given) the ANSI code page when the start decoded only through it (else 0).
bool ReadExistingTextFile(std::u16string_view path, bool& exists, base::StringId refusal,
                          TextFileMark* mark = nullptr, std::uint32_t* legacyCodePage = nullptr);

// The scan for a line builtin, with its failures logged as "<name>: file not found / could not read
// file / refusing to read what looks like binary content: <path>"; nothing after a failure.
std::optional<LineScanResult> ReadTextFileForBuiltin(std::u16string_view builtinName, std::u16string_view path,
                                                     std::int64_t index);

// One line on the System stream: the id's text with %1 (and %2) filled.
void LogFileMessage(base::StringId id, std::u16string_view first, std::u16string_view second = {});

}  // namespace vn::scripting
