/*
 * Keeps script values of any kind in a hash map under one shared mutex, with no file behind it.
 * Set and Increment check the arguments first, then take the exclusive lock for the lookup and the
 * write together. Both turn down a new key in a full store but still replace an existing one. Get,
 * Has and Count share the lock and can run side by side.
 */
#include "Builtins/Storage/SessionScriptStorage.h"

#include <mutex>

#include "Builtins/Storage/StoredNumber.h"

namespace vn::scripting {

SessionScriptStorage& SessionScriptStorage::Instance() {
    static SessionScriptStorage store;
    return store;
}

StorageStatus SessionScriptStorage::Set(std::u16string_view key, const Value& value) {
    if (key.size() > kMaxStorageKeyLength) return StorageStatus::KeyTooLong;
    // Only Text is measured; other kinds pass whatever they hold.
    if (value.IsText() && value.AsText().size() > kMaxStorageTextLength) return StorageStatus::ValueTooLong;
    // The size checks above read only the arguments, so a refusal there never waits for the lock.
    std::unique_lock lock(lock_);
    if (const auto found = values_.find(key); found != values_.end()) {
        found->second = value;
        return StorageStatus::Ok;
    }
    // An existing key has returned by now, so a store with 1,024 values still accepts
    // replacements.
    if (values_.size() >= kMaxStoredValues) return StorageStatus::Full;
    values_.emplace(std::u16string(key), value);
    return StorageStatus::Ok;
}

Value SessionScriptStorage::Get(std::u16string_view key) const {
    std::shared_lock lock(lock_);
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : Value::Integer(0);
}

bool SessionScriptStorage::Has(std::u16string_view key) const {
    std::shared_lock lock(lock_);
    return values_.find(key) != values_.end();
}

StorageStatus SessionScriptStorage::Increment(std::u16string_view key, const Value& delta, Value& sum) {
    if (key.size() > kMaxStorageKeyLength) return StorageStatus::KeyTooLong;
    std::unique_lock lock(lock_);
    const auto found = values_.find(key);
    // Without this test an increment of an unknown key would add value number 1,025.
    if (found == values_.end() && values_.size() >= kMaxStoredValues) return StorageStatus::Full;
    Value total;
    // With nothing stored, a delta of Integer 3 gives Integer 3 and a delta of Real 0.5 gives Real
    // 0.5.
    switch (AddToStoredNumber(found != values_.end() ? found->second : Value::Integer(0), delta, total)) {
        case StoredNumberOutcome::Done: break;
        case StoredNumberOutcome::NotANumber: return StorageStatus::NotANumber;
        case StoredNumberOutcome::OutOfRange: return StorageStatus::OutOfRange;
    }
    if (found != values_.end())
        found->second = total;
    else
        values_.emplace(std::u16string(key), total);
    // total was copied into the map above, so it can be moved out here; refusals return earlier
    // and leave sum alone.
    sum = std::move(total);
    return StorageStatus::Ok;
}

void SessionScriptStorage::Clear(std::u16string_view key) {
    std::unique_lock lock(lock_);
    if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
}

void SessionScriptStorage::ClearAll() {
    std::unique_lock lock(lock_);
    values_.clear();
}

std::size_t SessionScriptStorage::Count() const {
    std::shared_lock lock(lock_);
    return values_.size();
}

}  // namespace vn::scripting
