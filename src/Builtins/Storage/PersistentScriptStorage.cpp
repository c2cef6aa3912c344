/*
 * Keeps script values in a map under one shared mutex and mirrors them to a file. A change goes
 * through key checks, conversion to the file's variant and an update under the exclusive lock;
 * once that lock is released, NotifyChanged runs the callback given to Load, and a later Flush
 * writes a snapshot of the whole map. Load has to come first for anything to reach the file: until
 * then loaded_ is false, and both NotifyChanged and Flush do nothing. loaded_ and saving_ together
 * decide whether a change answers Ok or NotSaved.
 */
#include "Builtins/Storage/PersistentScriptStorage.h"

#include <mutex>
#include <utility>

#include "Builtins/Storage/StoredNumber.h"

namespace vn::scripting {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Every high surrogate followed by a low one, and no low one alone.
bool IsWellFormedUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i])) {
            // The end test comes before the read of i + 1, so a text that ends in a high surrogate
            // is refused without reading past it.
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) return false;
            // Skips the low half of the pair: in D83D DE00 the next turn would otherwise take DE00
            // for a lone one.
            ++i;
        } else if (IsLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

// The key checks of Set and Increment, in their order.
StorageStatus CheckKey(std::u16string_view key) {
    // The length goes first, so the scan below covers at most 256 units; a key of exactly 256
    // passes.
    if (key.size() > kMaxStorageKeyLength) return StorageStatus::KeyTooLong;
    if (!IsWellFormedUtf16(key)) return StorageStatus::KeyNotWellFormed;
    return StorageStatus::Ok;
}

}  // namespace

PersistentScriptStorage::PersistentScriptStorage(ScriptStorageFileAccess files) : files_(std::move(files)) {}

PersistentScriptStorage& PersistentScriptStorage::Instance() {
    // Initialisation of a local static is thread-safe, so concurrent first calls still build one
    // store.
    static PersistentScriptStorage store(PlatformScriptStorageFileAccess());
    return store;
}

StorageStatus PersistentScriptStorage::Set(std::u16string_view key, const Value& value) {
    if (const StorageStatus status = CheckKey(key); status != StorageStatus::Ok) return status;
    // Conversion and the length check need no shared state, so they run before the lock is taken.
    std::optional<PersistableValue> persistable = ToPersistableValue(value);
    if (!persistable) return StorageStatus::WindowNotPersistable;
    if (const auto* text = std::get_if<std::u16string>(&*persistable); text && text->size() > kMaxStorageTextLength)
        return StorageStatus::ValueTooLong;
    bool changed = false;
    bool savingOff = false;
    {
        std::unique_lock lock(lock_);
        // Read under the same lock as the change, so a Load finishing in between cannot make the
        // answer disagree with the state the change met.
        savingOff = SavingOffLocked();
        if (const auto found = values_.find(key); found != values_.end()) {
            if (!SamePersistableValue(found->second, *persistable)) {
                found->second = std::move(*persistable);
                changed = true;
            }
        } else {
            // Reached for a new key only: with 1,023 values one more fits, with 1,024 it is
            // refused, while replacing still works.
            if (values_.size() >= kMaxStoredValues) return StorageStatus::Full;
            values_.emplace(std::u16string(key), std::move(*persistable));
            changed = true;
        }
    }
    // Comes before the changed test, so with saving off even an equal value answers NotSaved.
    if (savingOff) return StorageStatus::NotSaved;
    if (changed) NotifyChanged();
    return StorageStatus::Ok;
}

Value PersistentScriptStorage::Get(std::u16string_view key) const {
    std::shared_lock lock(lock_);
    const auto found = values_.find(key);
    return found != values_.end() ? FromPersistableValue(found->second) : Value::Integer(0);
}

bool PersistentScriptStorage::Has(std::u16string_view key) const {
    std::shared_lock lock(lock_);
    return values_.find(key) != values_.end();
}

StorageStatus PersistentScriptStorage::Increment(std::u16string_view key, const Value& delta, Value& sum) {
    if (const StorageStatus status = CheckKey(key); status != StorageStatus::Ok) return status;
    bool changed = false;
    bool savingOff = false;
    {
        // Held from the lookup to the write, so two concurrent increments of one key cannot both
        // start from the same stored value.
        std::unique_lock lock(lock_);
        savingOff = SavingOffLocked();
        const auto found = values_.find(key);
        // Tested before the sum, so a new key in a full store gives Full whatever the delta is.
        if (found == values_.end() && values_.size() >= kMaxStoredValues) return StorageStatus::Full;
        Value total;
        const Value stored = found != values_.end() ? FromPersistableValue(found->second) : Value::Integer(0);
        switch (AddToStoredNumber(stored, delta, total)) {
            case StoredNumberOutcome::Done: break;
            case StoredNumberOutcome::NotANumber: return StorageStatus::NotANumber;
            case StoredNumberOutcome::OutOfRange: return StorageStatus::OutOfRange;
        }
        // A sum is an Integer or a Real: always persistable.
        PersistableValue persistable = *ToPersistableValue(total);
        if (found == values_.end()) {
            values_.emplace(std::u16string(key), std::move(persistable));
            // A new key is a change even when the sum is 0: Has and Count now see it.
            changed = true;
        } else if (!SamePersistableValue(found->second, persistable)) {
            // Integer 5 plus Integer 0 is the same value and asks for no save; Integer 5 plus Real
            // 0.0 becomes Real 5.0, another kind, and does.
            found->second = std::move(persistable);
            changed = true;
        }
        // Set only after every refusal has been passed, so a refused call leaves the caller's sum
        // as it was.
        sum = std::move(total);
    }
    if (savingOff) return StorageStatus::NotSaved;
    if (changed) NotifyChanged();
    return StorageStatus::Ok;
}

void PersistentScriptStorage::Clear(std::u16string_view key) {
    bool removed = false;
    {
        std::unique_lock lock(lock_);
        if (const auto found = values_.find(key); found != values_.end()) {
            values_.erase(found);
            removed = true;
        }
    }
    // Called after the lock's scope ends, because NotifyChanged takes the same non-recursive
    // mutex.
    if (removed) NotifyChanged();
}

void PersistentScriptStorage::ClearAll() {
    bool removed = false;
    {
        std::unique_lock lock(lock_);
        removed = !values_.empty();
        values_.clear();
    }
    if (removed) NotifyChanged();
}

std::size_t PersistentScriptStorage::Count() const {
    std::shared_lock lock(lock_);
    return values_.size();
}

config::ScriptStorageLoadStatus PersistentScriptStorage::Load(std::u16string_view path,
                                                              std::function<void()> changeCallback) {
    {
        std::shared_lock lock(lock_);
        if (loaded_) return loadStatus_;
    }
    // Read without the lock: runs may use the store meanwhile.
    config::ScriptStorageLoadResult read = files_.load(path);
    std::unique_lock lock(lock_);
    if (loaded_) return loadStatus_;  // another caller finished first; what was read here is dropped
    loaded_ = true;
    loadStatus_ = read.status;
    // Only Unusable turns saving off; after NoFile or MovedAside the next change may write a new
    // file.
    saving_ = read.status != config::ScriptStorageLoadStatus::Unusable;
    path_ = std::u16string(path);
    changeCallback_ = std::move(changeCallback);
    asidePath_ = std::move(read.asidePath);
    // emplace keeps a key stored before the load.
    for (auto& [key, value] : read.values) values_.emplace(key, std::move(value));
    return loadStatus_;
}

std::u16string PersistentScriptStorage::MovedAsidePath() const {
    std::shared_lock lock(lock_);
    return asidePath_;
}

void PersistentScriptStorage::NotifyChanged() {
    std::function<void()> callback;
    {
        std::shared_lock lock(lock_);
        // Clear and ClearAll do not look at the saving state themselves; this test keeps them from
        // asking for a save before the load or with saving off.
        if (!loaded_ || !saving_ || !changeCallback_) return;
        callback = changeCallback_;
    }
    // Runs on a copy with the lock released, so the callback may call Flush or any other method
    // without deadlock.
    callback();
}

bool PersistentScriptStorage::Flush() {
    config::PersistentValueMap copy;
    std::u16string path;
    {
        std::shared_lock lock(lock_);
        if (!loaded_ || !saving_) return false;
        // The snapshot lets other threads go on using the store during a slow write; a change made
        // meanwhile is not in this copy and asks for its own save.
        copy = config::PersistentValueMap(values_.begin(), values_.end());
        path = path_;
    }
    return files_.save(path, copy);
}

}  // namespace vn::scripting
