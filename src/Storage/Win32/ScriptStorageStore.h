#pragma once
// Reading and writing storage.toml (format in Storage/ScriptStorageFile.h). A file that cannot be used
// is never read again in its damaged form and never lost: one that is too large or not valid TOML is
// moved aside under a stamped name (a second one never replaces the first), and one whose status cannot
// be read or that cannot be opened is left where it is, with saving off for the session.
//
// Thread: any; the operations keep no state (the persistent store takes its own lock around them).
#include <string_view>

#include "Storage/ScriptStorageFile.h"

namespace vn::config {

ScriptStorageLoadResult LoadScriptStorage(std::u16string_view path);
// Through the atomic writer, flushed; the old file is unchanged on failure.
bool SaveScriptStorage(std::u16string_view path, const PersistentValueMap& values);
// Renames the file to "<path>.unreadable-<local date and time>[-n]", never replacing a file: MovedAside
// with the new path, or Unusable when it could not be moved.
ScriptStorageLoadResult MoveUnreadableStorageAside(std::u16string_view path);

}  // namespace vn::config
