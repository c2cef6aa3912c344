// The rich-text Clipboard builtins: RTF and HTML, each placed with a plain-text copy for programs that
// paste only text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Clipboard/CfHtml.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Clipboard/RtfClipboardText.h"
#include "Builtins/String/RichTextToPlainText.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

std::span<const std::uint8_t> WithNul(const std::string& bytes) {
    // std::string keeps a NUL after its last byte: the entry takes it as the terminator.
    return {reinterpret_cast<const std::uint8_t*>(bytes.c_str()), bytes.size() + 1};
}

bool PlaceWithPlainText(std::uint32_t format, const std::string& bytes, std::u16string_view plain) {
    const std::vector<std::uint8_t> text = UnicodeTextBlock(plain);
    const ClipboardFormatData entries[] = {{format, WithNul(bytes)}, {kCfUnicodeText, text}};
    return SetClipboardBytes(entries);
}

std::string_view AsChars(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

BuiltinResult Bi_ClipboardSetRtf(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSetRtf, args, result)) return result;
    const std::u16string& rtf = args[0].AsText();
    // The plain copy is read from the script's text, not from the escaped bytes.
    result.value = Value::Bool(PlaceWithPlainText(RtfClipboardFormat(), EscapeRtfNonAscii(rtf), RtfToPlainText(rtf)));
    return result;
}

BuiltinResult Bi_ClipboardGetRtf(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardGetRtf, args, result)) return result;
    result.value = Value::Text(DecodeRtfBytes(AsChars(GetClipboardBytes(RtfClipboardFormat()))));
    return result;
}

BuiltinResult Bi_ClipboardSetHtml(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSetHtml, args, result)) return result;
    const std::u16string& html = args[0].AsText();
    const std::optional<std::string> block = BuildCfHtml(base::Utf16ToUtf8(html));
    // A fragment too long for the header's offsets would be read back wrong: nothing is placed.
    result.value = Value::Bool(block && PlaceWithPlainText(HtmlClipboardFormat(), *block, HtmlToPlainText(html)));
    return result;
}

BuiltinResult Bi_ClipboardGetHtml(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardGetHtml, args, result)) return result;
    const std::vector<std::uint8_t> data = GetClipboardBytes(HtmlClipboardFormat());
    const std::optional<std::string_view> fragment = FindCfHtmlFragment(AsChars(data));
    result.value = Value::Text(fragment ? base::Utf8ToUtf16(*fragment) : std::u16string());
    return result;
}

}  // namespace vn::scripting
