/*
 * Records failures in a builtin's result and checks or converts its arguments. The failure paths
 * meet in FailWithText, which clears ok and returns false, and the checks hand that false straight
 * to their caller. Argument messages are formatted from the translation first, then from the
 * English text.
 */
#include "Scripting/BuiltinResult.h"

#include <initializer_list>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Text/PrintfFormat.h"

#include <vector>

namespace vn::scripting {
namespace {

// The argument messages are formatted into 256-character buffers; a longer translation is cut.
constexpr std::size_t kArgumentMessageMaxChars = 255;

bool FailFormatted(BuiltinResult& result, base::StringId id, std::initializer_list<int> values) {
    std::vector<base::PrintfArgument> arguments(values.begin(), values.end());
    // A translation whose fields do not fit the values falls back to the English text.
    auto text = base::FormatPrintfText(base::LoadLocalizedString(id, 1024), arguments, kArgumentMessageMaxChars);
    if (!text) text = base::FormatPrintfText(base::EnglishText(id), arguments, kArgumentMessageMaxChars);
    // If neither text can be formatted, the raw English one is stored, so a failure still carries
    // a message.
    return result.FailWithText(base::Utf16ToUtf8(text.value_or(std::u16string(base::EnglishText(id)))));
}

}  // namespace

bool BuiltinResult::Fail(unsigned stringId, std::u16string_view englishText) {
    return FailWithText(base::Utf16ToUtf8(base::LoadLocalizedString(stringId, englishText, 1024)));
}

bool BuiltinResult::Fail(base::StringId stringId) {
    return Fail(static_cast<unsigned>(stringId), base::EnglishText(stringId));
}

// Leaves value as it was; readers must test ok first.
bool BuiltinResult::FailWithText(std::string utf8Error) {
    ok = false;
    error = std::move(utf8Error);
    return false;
}

bool FailArgumentCount(BuiltinResult& result, int expected, int given) {
    return FailFormatted(result, base::StringId::ArgumentCountMismatch, {expected, given});
}

bool CheckArgumentTypes(std::span<const Value> args, std::span<const TypeCode> types, BuiltinResult& result) {
    // This also keeps types[i] in range below: three arguments against two codes fail here with
    // expected 2, given 3.
    if (args.size() > types.size())
        return FailArgumentCount(result, static_cast<int>(types.size()), static_cast<int>(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (types[i] != TypeCode::Any && args[i].Type() != types[i])
            return FailFormatted(result, base::StringId::ArgumentWrongType, {static_cast<int>(i + 1)});
    }
    return true;
}

void PromoteRealArguments(std::span<Value> args, std::uint32_t mask) noexcept {
    // The mask has 32 bits, and shifting it by 32 or more would be undefined.
    const std::size_t count = args.size() < 32 ? args.size() : 32;
    for (std::size_t i = 0; i < count; ++i) {
        // With mask 5 (binary 101), positions 0 and 2 are converted: an Integer 7 at 0 becomes
        // 7.0, one at 1 stays.
        if ((mask >> i & 1u) != 0 && args[i].IsInteger())
            args[i] = Value::Real(static_cast<double>(args[i].AsInteger()));
    }
}

}  // namespace vn::scripting
