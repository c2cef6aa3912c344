#pragma once
// The persistent script value store: Bool, Integer, Real and Text values under Text keys, kept in
// memory and written in full to storage.toml (beside the configuration file in use), which the next
// start reads back.
//
// Once, at start-up, the shell calls Load with the path and a change callback; from then on every change
// calls the callback (which queues a save job that calls Flush) unless the file could be neither read
// nor moved aside: then saving stays off for the session and that file is never written. Before Load
// the values live in memory only and no save is asked for.
//
// The store gets its file access from its creator: the process's instance reads and writes the real
// file (LoadScriptStorage, SaveScriptStorage); tests hand in a file of their own.
//
// Thread: any. One reader-writer lock: reads share it, changes hold it alone. The store never calls out
// while holding it: the file is read, written and the callback called with the lock released.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "Builtins/Storage/PersistableValue.h"
#include "Builtins/Storage/StorageStatus.h"
#include "Scripting/Value.h"
#include "Storage/ScriptStorageFile.h"

namespace vn::scripting {

struct ScriptStorageFileAccess {
    std::function<config::ScriptStorageLoadResult(std::u16string_view path)> load;
    // True when the file was written in full.
    std::function<bool(std::u16string_view path, const config::PersistentValueMap& values)> save;
};

// The platform's storage.toml (Windows); the native build's stand-in reads nothing (saving off) and
// writes nothing.
ScriptStorageFileAccess PlatformScriptStorageFileAccess();

class PersistentScriptStorage {
public:
    explicit PersistentScriptStorage(ScriptStorageFileAccess files);
    PersistentScriptStorage(const PersistentScriptStorage&) = delete;
    PersistentScriptStorage& operator=(const PersistentScriptStorage&) = delete;

    // The process's store over the platform's file, created on first use.
    static PersistentScriptStorage& Instance();

    // Ok, or NotSaved when it was stored in memory only (saving off); refused: KeyTooLong,
    // KeyNotWellFormed, WindowNotPersistable, ValueTooLong, Full. Storing a value equal to the stored
    // one (SamePersistableValue) changes nothing and asks for no save.
    StorageStatus Set(std::u16string_view key, const Value& value);
    // The stored value; Integer 0 for a key not stored.
    Value Get(std::u16string_view key) const;
    bool Has(std::u16string_view key) const;
    // The new value in sum on Ok and NotSaved. A key not stored counts as Integer 0.
    StorageStatus Increment(std::u16string_view key, const Value& delta, Value& sum);
    // Removing nothing asks for no save.
    void Clear(std::u16string_view key);
    void ClearAll();
    std::size_t Count() const;

    // Reads the file once; a later call changes nothing and returns the first status. A key stored
    // before the load keeps its value.
    config::ScriptStorageLoadStatus Load(std::u16string_view path, std::function<void()> changeCallback);
    // Where the load moved an unreadable file (status MovedAside); empty otherwise.
    std::u16string MovedAsidePath() const;
    // Asks for a save: calls the change callback when the store is loaded with saving on.
    void NotifyChanged();
    // Writes the values as they are now; true when the file was written. False without a write before
    // the load or with saving off.
    bool Flush();

private:
    using Map = std::map<std::u16string, PersistableValue, std::less<>>;

    // Under the lock: whether a change must be kept out of the file.
    bool SavingOffLocked() const { return loaded_ && !saving_; }

    const ScriptStorageFileAccess files_;
    mutable std::shared_mutex lock_;
    Map values_;
    std::u16string path_;
    std::function<void()> changeCallback_;
    bool loaded_ = false;
    bool saving_ = false;
    config::ScriptStorageLoadStatus loadStatus_ = config::ScriptStorageLoadStatus::NoFile;
    std::u16string asidePath_;
};

}  // namespace vn::scripting
