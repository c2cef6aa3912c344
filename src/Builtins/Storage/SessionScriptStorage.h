#pragma once
// The in-memory script value store: any kind of value under a Text key, shared by every run from the
// moment it is stored until the program exits; never written anywhere.
//
// Thread: any. One reader-writer lock: reads share it, every change holds it alone, so an Increment is
// one read-modify-write that no other run can split.
#include <cstddef>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Builtins/Storage/StorageStatus.h"
#include "Scripting/Value.h"

namespace vn::scripting {

class SessionScriptStorage {
public:
    SessionScriptStorage() = default;
    SessionScriptStorage(const SessionScriptStorage&) = delete;
    SessionScriptStorage& operator=(const SessionScriptStorage&) = delete;

    // The process's store, created on first use.
    static SessionScriptStorage& Instance();

    // KeyTooLong, ValueTooLong (a Text over the limit) or Full (a new key in a full store); else Ok.
    StorageStatus Set(std::u16string_view key, const Value& value);
    // A copy of the stored value; Integer 0 for a key not stored.
    Value Get(std::u16string_view key) const;
    bool Has(std::u16string_view key) const;
    // The new value in sum, on Ok only. A key not stored counts as Integer 0.
    StorageStatus Increment(std::u16string_view key, const Value& delta, Value& sum);
    void Clear(std::u16string_view key);
    void ClearAll();
    std::size_t Count() const;

private:
    // Looks keys up by view, without building a string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const noexcept { return std::hash<std::u16string_view>{}(key); }
    };
    using Map = std::unordered_map<std::u16string, Value, KeyHash, std::equal_to<>>;

    mutable std::shared_mutex lock_;
    Map values_;
};

}  // namespace vn::scripting
