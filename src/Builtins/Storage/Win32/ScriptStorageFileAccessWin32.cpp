/*
 * Supplies script storage with a pair of functions that load and save a map of persistent values
 * by path, through config.
 */
#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Storage/Win32/ScriptStorageStore.h"

namespace vn::scripting {

ScriptStorageFileAccess PlatformScriptStorageFileAccess() {
    return {[](std::u16string_view path) { return config::LoadScriptStorage(path); },
            [](std::u16string_view path, const config::PersistentValueMap& values) {
                return config::SaveScriptStorage(path, values);
            }};
}

}  // namespace vn::scripting
