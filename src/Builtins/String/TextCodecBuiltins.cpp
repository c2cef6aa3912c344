// URL, HTML and Base64 encoders and decoders of the String category. The decoders never fail; the
// encoders refuse a result longer than the limit of script results (string 562), tested on the counted
// length before anything of that size is allocated.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Builtins/String/TextCodecs.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

// Any text of more units has a UTF-8 form of more than 12,582,912 bytes, whose Base64 form is over the
// limit: refused before it is converted.
constexpr std::uint64_t kLongestBase64Source = kMaxResultUnits / 4 * 3;

}  // namespace

BuiltinResult Bi_StringUrlEncode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringUrlEncode, args, result)) return result;
    const std::u16string& text = args[0].AsText();
    const std::string bytes = base::Utf16ToUtf8(text);
    // Up to nine units per unit of text (a unit of three UTF-8 bytes), so the result limit applies
    // here too; a result no longer than its text never grew, and passes whatever its length.
    const std::uint64_t length = UrlEncodedLength(bytes);
    if (length > kMaxResultUnits && length > text.size()) {
        result.Fail(base::StringId::ResultTooLong);
        return result;
    }
    result.value = Value::Text(UrlEncode(bytes));
    return result;
}

BuiltinResult Bi_StringUrlDecode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringUrlDecode, args, result)) return result;
    result.value = Value::Text(UrlDecode(args[0].AsText()));
    return result;
}

BuiltinResult Bi_StringHtmlEncode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringHtmlEncode, args, result)) return result;
    const std::u16string& text = args[0].AsText();
    if (HtmlEncodedLength(text) > kMaxResultUnits) {
        result.Fail(base::StringId::ResultTooLong);
        return result;
    }
    result.value = Value::Text(HtmlEncode(text));
    return result;
}

BuiltinResult Bi_StringHtmlDecode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringHtmlDecode, args, result)) return result;
    result.value = Value::Text(DecodeHtmlText(args[0].AsText()));
    return result;
}

BuiltinResult Bi_StringBase64Encode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringBase64Encode, args, result)) return result;
    const std::u16string& text = args[0].AsText();
    if (text.size() > kLongestBase64Source) {
        result.Fail(base::StringId::ResultTooLong);
        return result;
    }
    const std::string bytes = base::Utf16ToUtf8(text);
    if (Base64EncodedLength(bytes.size()) > kMaxResultUnits) {
        result.Fail(base::StringId::ResultTooLong);
        return result;
    }
    result.value = Value::Text(Base64Encode(bytes));
    return result;
}

BuiltinResult Bi_StringBase64Decode(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StringBase64Decode, args, result)) return result;
    // Text that is not Base64 is an answer, empty text, not a failure; bytes that are not UTF-8 (an
    // encoded image) come out as U+FFFD.
    std::u16string text;
    if (const std::optional<std::string> bytes = Base64Decode(args[0].AsText())) Utf8BytesToText(text, *bytes);
    result.value = Value::Text(std::move(text));
    return result;
}

}  // namespace vn::scripting
