// The six File builtins that create, read, replace and append text files and read their lines. A file
// operation that cannot be done is an answer (false, empty text or -1) with one line on the System
// stream, never a script error; only wrong arguments fail the run.
#include "Base/Text/Utf.h"
#include "Builtins/File/TextFileDecoding.h"
#include "Builtins/String/CodePages.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

using base::StringId;

// The largest file FileReadText reads: two bytes per unit of the longest text, and a mark.
constexpr std::uint64_t kMaxReadTextBytes = 2 * kMaxLineUnits + 3;

BuiltinResult Answer(Value value) {
    BuiltinResult result;
    result.value = std::move(value);
    return result;
}

// The text as UTF-16 in the byte order of the file it is appended to.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto high = static_cast<char>(text[i] >> 8), low = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i] = bigEndian ? high : low;
        bytes[2 * i + 1] = bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

BuiltinResult Bi_FileCreate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileCreate, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    result.value = Value::Bool(false);
    if (SomethingExists(QueryPathStatus(path))) {
        LogFileMessage(StringId::FileCreateAlreadyExists, path);
        return result;
    }
    switch (CreateNewFile(path, base::Utf16ToUtf8(args[1].AsText()))) {
        case CreateOutcome::Created: result.value = Value::Bool(true); break;
        case CreateOutcome::AlreadyExists: LogFileMessage(StringId::FileCreateAlreadyExists, path); break;
        case CreateOutcome::Failed: LogFileMessage(StringId::FileCreateFailed, path); break;
    }
    return result;
}

BuiltinResult Bi_FileReadText(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileReadText, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    result.value = Value::Text(std::u16string());
    if (QueryPathStatus(path) != PathStatus::RegularFile) {
        LogFileMessage(StringId::FileReadTextNotFound, path);
        return result;
    }
    std::string bytes;
    if (ReadAllFileBytes(path, kMaxReadTextBytes, bytes) != ReadAllOutcome::Read) {
        LogFileMessage(StringId::FileReadTextReadFailed, path);
        return result;
    }
    auto text = DecodeTextFileBytes(bytes);
    if (!text) {
        LogFileMessage(StringId::FileReadTextBinaryRefused, path);
    } else if (text->size() > kMaxLineUnits) {
        LogFileMessage(StringId::FileReadTextReadFailed, path);
    } else {
        result.value = Value::Text(std::move(*text));
    }
    return result;
}

BuiltinResult Bi_FileEditText(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileEditText, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    result.value = Value::Bool(false);
    bool exists = false;
    if (!ReadExistingTextFile(path, exists, StringId::FileEditTextBinaryRefused)) return result;
    if (!exists) {
        LogFileMessage(StringId::FileEditTextNotFound, path);
        return result;
    }
    if (ReplaceFileContent(path, base::Utf16ToUtf8(args[1].AsText())) == ContentReplaceOutcome::Replaced) {
        result.value = Value::Bool(true);
    } else {
        LogFileMessage(StringId::FileEditTextWriteFailed, path);
    }
    return result;
}

BuiltinResult Bi_FileAppendText(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileAppendText, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    result.value = Value::Bool(false);
    bool exists = false;
    TextFileMark mark = TextFileMark::None;
    std::uint32_t legacyCodePage = 0;
    if (!ReadExistingTextFile(path, exists, StringId::FileAppendTextBinaryRefused, &mark, &legacyCodePage))
        return result;
    // The appended text takes the file's own encoding, so that the whole file still reads as one: UTF-8
    // bytes after UTF-16 ones would shift every later unit, and after legacy ones they would read back
    // as other characters ("é" as "Ã©"). Text the legacy page cannot hold is refused, never mixed in.
    const std::u16string_view text = args[1].AsText();
    std::optional<std::string> bytes;
    if (mark == TextFileMark::Utf16Le || mark == TextFileMark::Utf16Be) {
        bytes = Utf16Bytes(text, mark == TextFileMark::Utf16Be);
    } else if (legacyCodePage != 0) {
        bytes = ConvertTextToCodePage(legacyCodePage, text);
    } else {
        bytes = base::Utf16ToUtf8(text);
    }
    if (bytes && WriteFileBytes(path, *bytes, true)) {
        result.value = Value::Bool(true);
    } else {
        LogFileMessage(StringId::FileAppendTextWriteFailed, path);
    }
    return result;
}

BuiltinResult Bi_FileReadLineAt(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileReadLineAt, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    const std::int64_t index = args[1].AsInteger();
    result.value = Value::Text(std::u16string());
    if (index >= 0) {
        auto scan = ReadTextFileForBuiltin(u"FileReadLineAt", path, index);
        if (scan && scan->lineFound) result.value = Value::Text(std::move(scan->lineText));
    } else if (QueryPathStatus(path) != PathStatus::RegularFile) {
        LogFileMessage(StringId::TextFileNotFound, u"FileReadLineAt", path);
    }
    return result;
}

BuiltinResult Bi_FileGetLineCount(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileGetLineCount, args, result)) return result;
    const auto scan = ReadTextFileForBuiltin(u"FileGetLineCount", args[0].AsText(), -1);
    return Answer(Value::Integer(scan ? scan->lineCount : -1));
}

}  // namespace vn::scripting
