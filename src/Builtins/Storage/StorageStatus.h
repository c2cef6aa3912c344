#pragma once
// The outcome of an operation of the script value stores, the limits they enforce, and how a refused
// operation fails its builtin. Thread: any.
#include <cstddef>
#include <cstdint>

#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

// A key has at most this many UTF-16 code units (the empty key is valid).
inline constexpr std::size_t kMaxStorageKeyLength = 256;
// A Text value has at most this many code units.
inline constexpr std::size_t kMaxStorageTextLength = 32'768;
// A store takes no new key while it holds this many values; replacing a value is always allowed.
inline constexpr std::size_t kMaxStoredValues = 1'024;

enum class [[nodiscard]] StorageStatus : std::int32_t {
    Ok = 0,
    WindowNotPersistable = 1,  // a Window offered to the persistent store
    KeyTooLong = 2,
    ValueTooLong = 3,
    Full = 4,
    NotSaved = 5,  // done in memory only: the persistent store was loaded with saving off (a success)
    NotANumber = 6,
    OutOfRange = 7,
    // A persistent key with a lone surrogate: the file keeps keys as UTF-8, where it would become U+FFFD
    // and merge with another key on the next load, losing a value.
    KeyNotWellFormed = 8,
};

enum class ScriptStore : std::uint8_t { Session, Persistent };

// Ok and NotSaved are successes: true, the result untouched. Every other status fails the result with
// its message (Full names the store) and gives false.
bool FailWithStorageStatus(BuiltinResult& result, StorageStatus status, ScriptStore store);

}  // namespace vn::scripting
