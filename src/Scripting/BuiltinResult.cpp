#include "Scripting/BuiltinResult.h"

#include <initializer_list>

#include "App/LocalizedStrings.h"
#include "App/Text/Utf.h"
#include "App/Text/PrintfFormat.h"

#include <vector>

namespace vn::scripting {
namespace {

// The argument messages are formatted into 256-character buffers; a longer translation is cut.
constexpr std::size_t kArgumentMessageMaxChars = 255;

bool FailFormatted(BuiltinResult& result, app::StringId id, std::initializer_list<int> values) {
    std::vector<app::PrintfArgument> arguments(values.begin(), values.end());
    // A translation whose fields do not fit the values falls back to the English text.
    auto text = app::FormatPrintfText(app::LoadLocalizedString(id, 1024), arguments, kArgumentMessageMaxChars);
    if (!text) text = app::FormatPrintfText(app::EnglishText(id), arguments, kArgumentMessageMaxChars);
    return result.FailWithText(app::Utf16ToUtf8(text.value_or(std::u16string(app::EnglishText(id)))));
}

}  // namespace

bool BuiltinResult::Fail(unsigned stringId, std::u16string_view englishText) {
    return FailWithText(app::Utf16ToUtf8(app::LoadLocalizedString(stringId, englishText, 1024)));
}

bool BuiltinResult::Fail(app::StringId stringId) {
    return Fail(static_cast<unsigned>(stringId), app::EnglishText(stringId));
}

bool BuiltinResult::FailWithText(std::string utf8Error) {
    ok = false;
    error = std::move(utf8Error);
    return false;
}

bool FailArgumentCount(BuiltinResult& result, int expected, int given) {
    return FailFormatted(result, app::StringId::ArgumentCountMismatch, {expected, given});
}

bool CheckArgumentTypes(std::span<const Value> args, std::span<const TypeCode> types, BuiltinResult& result) {
    if (args.size() > types.size())
        return FailArgumentCount(result, static_cast<int>(types.size()), static_cast<int>(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (types[i] != TypeCode::Any && args[i].Type() != types[i])
            return FailFormatted(result, app::StringId::ArgumentWrongType, {static_cast<int>(i + 1)});
    }
    return true;
}

void PromoteRealArguments(std::span<Value> args, std::uint32_t mask) noexcept {
    const std::size_t count = args.size() < 32 ? args.size() : 32;
    for (std::size_t i = 0; i < count; ++i) {
        if ((mask >> i & 1u) != 0 && args[i].IsInteger())
            args[i] = Value::Real(static_cast<double>(args[i].AsInteger()));
    }
}

}  // namespace vn::scripting
