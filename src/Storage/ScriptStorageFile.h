#pragma once
// storage.toml: the values scripts keep across restarts (StorageSetPersistentValue and its siblings),
// under the table `values`, one key per value. Always plain text. The text format is here; reading and
// writing the file (with its size cap and the moving aside of an unusable file) is
// Storage/Win32/ScriptStorageStore.h.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Storage/FileProbe.h"

namespace vn::config {

// Bool, Integer, Real or Text, in that order of alternatives.
using PersistentValue = std::variant<bool, std::int64_t, double, std::u16string>;
// Ordered by key, code unit by code unit.
using PersistentValueMap = std::map<std::u16string, PersistentValue>;

// A storage.toml above this size is not read: it is moved aside and scripts start with no values
// (exactly 256 MiB is read). The store's own limits (1,024 values of at most 32,768 units under keys of
// at most 256) let the writer produce some 194 MiB when every unit is written as a six-byte escape, so
// a store filled within its limits is always read back.
inline constexpr std::uint64_t kMaxScriptStorageBytes = 256ull * 1024 * 1024;

enum class ScriptStorageLoadStatus : std::int32_t {
    Loaded = 0,      // the map holds what the file holds (possibly nothing)
    NoFile = 1,      // there is no storage file: the first save creates it
    MovedAside = 2,  // unusable, moved to asidePath; the store starts empty
    Unusable = 3,    // unusable and left in place (it could not be moved, opened or its status read):
                     // changes of this session must not be saved over it
};

struct ScriptStorageLoadResult {
    ScriptStorageLoadStatus status = ScriptStorageLoadStatus::NoFile;
    PersistentValueMap values;
    std::u16string asidePath;  // MovedAside: where the file went
};

// What the loader does with a storage.toml of that status before reading it.
enum class StorageProbeDecision : std::uint8_t {
    NoFile,     // certainly absent: scripts start empty, the first save creates the file
    LeaveAlone, // the status cannot be read: the file stays untouched and changes are not saved
    MoveAside,  // too large to read: moved aside, scripts start empty
    Read,
};
StorageProbeDecision StorageDecisionForProbe(const FileProbe& probe);

// The header comment, the `values` table, one line feed.
std::string FormatScriptStorage(const PersistentValueMap& values);

// The map the text holds; nothing when it is not valid TOML. A text without a `values` table holds an
// empty map; values of other TOML types (arrays, tables, dates) are dropped; of two keys that convert to
// the same UTF-16 text the first is kept.
std::optional<PersistentValueMap> ParseScriptStorage(std::string_view utf8Text, std::u16string_view sourcePath);

}  // namespace vn::config
