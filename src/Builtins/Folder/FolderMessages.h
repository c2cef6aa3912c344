#pragma once
// The one System line a Folder builtin writes when it answers false: the localized text of the id with
// the path in its "%s", cut to 2,047 characters. A translation that does not format falls back to the
// English text.
#include <string_view>

#include "Base/Strings/LocalizedStrings.h"

namespace vn::scripting {

void LogFolderMessage(base::StringId id, std::u16string_view path);

}  // namespace vn::scripting
