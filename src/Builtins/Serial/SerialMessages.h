#pragma once
// The texts the Serial builtins answer with: a port that would not open is a System line (the builtin
// answers false), while a port or monitor name the script got wrong fails the builtin. Both take the
// localized text of the id with the name, spelt as the script wrote it, in its "%s".
#include <string_view>

#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

// One System line, cut to 1,023 characters.
void LogSerialOpenFailure(base::StringId id, std::u16string_view port);
// Fails the builtin with the text, cut to 511 characters. Returns false.
bool FailWithTextMessage(BuiltinResult& result, base::StringId id, std::u16string_view text);

}  // namespace vn::scripting
