#include "Builtins/Storage/PersistentScriptStorage.h"

namespace vn::scripting {

// The native build has no storage.toml of its own: a load finds the file unusable, so the store keeps
// its values in memory with saving off, and a save reports that it wrote nothing.
ScriptStorageFileAccess PlatformScriptStorageFileAccess() {
    return {[](std::u16string_view) {
                config::ScriptStorageLoadResult result;
                result.status = config::ScriptStorageLoadStatus::Unusable;
                return result;
            },
            [](std::u16string_view, const config::PersistentValueMap&) { return false; }};
}

}  // namespace vn::scripting
