/*
 * Turns a store's status into the outcome of a builtin, so that both stores share one table of
 * messages and callers set a value only when the answer is true.
 */
#include "Builtins/Storage/StorageStatus.h"

namespace vn::scripting {

bool FailWithStorageStatus(BuiltinResult& result, StorageStatus status, ScriptStore store) {
    using base::StringId;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a status is added.
    switch (status) {
        case StorageStatus::Ok:
        case StorageStatus::NotSaved: return true;
        case StorageStatus::WindowNotPersistable: return result.Fail(StringId::StorageWindowNotPersistable);
        case StorageStatus::KeyTooLong: return result.Fail(StringId::StorageKeyTooLong);
        case StorageStatus::ValueTooLong: return result.Fail(StringId::StorageValueTooLong);
        case StorageStatus::Full:
            // The one message that depends on the store.
            return result.Fail(store == ScriptStore::Persistent ? StringId::PersistentStorageFull : StringId::StorageFull);
        case StorageStatus::NotANumber: return result.Fail(StringId::StorageValueNotNumber);
        case StorageStatus::OutOfRange: return result.Fail(StringId::StorageSumOutOfRange);
        case StorageStatus::KeyNotWellFormed: return result.Fail(StringId::StorageKeyNotWellFormed);
    }
    return result.Fail(StringId::StorageSumOutOfRange);  // not reached: every status is listed
}

}  // namespace vn::scripting
