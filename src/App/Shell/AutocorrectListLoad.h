#pragma once
// autocorrect.txt beside the configuration, read when a configuration is loaded with autocorrect on
// (decrypted with the cached password when it is protected) and turned into the list the hooks use.
// Lines that cannot be used are reported in one configuration warning.
//
// Thread: main.
#include <memory>
#include <optional>
#include <string>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Settings/Settings.h"

namespace vn::app {

struct AutocorrectListLoad {
    std::shared_ptr<const input::AutocorrectList> list;  // empty: nothing to correct
    std::optional<std::u16string> warning;               // the skipped-lines warning, when lines were skipped
};

// Nothing when autocorrect is off; a missing, unreadable or locked file gives no list.
AutocorrectListLoad LoadStartupAutocorrectList(const config::Settings& settings, std::u16string_view configPath);

}  // namespace vn::app
