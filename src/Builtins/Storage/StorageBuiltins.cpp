// The Storage builtins: six over the in-memory store, six over the persistent store. Refusals (a key or
// Text too long, a full store, a Window for the persistent store, a sum that does not fit, a stored
// value that is no number) fail the builtin; a persistent value that cannot be saved (saving off) is
// kept in memory and is not a failure: the Set answers false, the Increment its sum.
#include <cstdint>

#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Builtins/Storage/SessionScriptStorage.h"
#include "Builtins/Storage/StorageStatus.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// The body of both Increment builtins.
void IncrementStoredValue(BuiltinResult& result, std::span<const Value> args, ScriptStore store) {
    // The id has to match the builtin that was called, because the argument check works from it.
    const BuiltinId id =
        store == ScriptStore::Persistent ? BuiltinId::StorageIncrementPersistentValue : BuiltinId::StorageIncrementValue;
    // args[0] and args[1] are read only once this check has passed; on failure the result goes
    // back as the check left it.
    if (!CheckBuiltinArguments(id, args, result)) return;
    const Value& delta = args[1];
    // Tested here so that a bad delta gets its own message. The store's NotANumber covers both
    // operands, so after this test it can only mean that the stored value is no number.
    if (!delta.IsInteger() && !delta.IsReal()) {
        result.Fail(base::StringId::StorageDeltaNotNumber);
        return;
    }
    // Filled by the store on success only, and read below only when the status counts as one.
    Value sum;
    const StorageStatus status = store == ScriptStore::Persistent
                                     ? PersistentScriptStorage::Instance().Increment(args[0].AsText(), delta, sum)
                                     : SessionScriptStorage::Instance().Increment(args[0].AsText(), delta, sum);
    // True for Ok and for NotSaved, so a persistent increment that stayed in memory still answers
    // its sum. On a refusal result.value is not assigned here.
    if (FailWithStorageStatus(result, status, store)) result.value = std::move(sum);
}

// These two accessors fix which store a builtin below works on; a handler must pair them with the
// matching ScriptStore value, which selects the message for a full store.
SessionScriptStorage& Session() { return SessionScriptStorage::Instance(); }
PersistentScriptStorage& Persistent() { return PersistentScriptStorage::Instance(); }

}  // namespace

BuiltinResult Bi_StorageGetValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageGetValue, args, result)) return result;
    // A key that is not stored gives Integer 0, the same answer as a stored Integer 0; a script
    // tells them apart with StorageHasValue.
    result.value = Session().Get(args[0].AsText());
    return result;
}

BuiltinResult Bi_StorageSetValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageSetValue, args, result)) return result;
    // The session store has no NotSaved outcome, so a success here can only be true, unlike in the
    // persistent Set.
    if (FailWithStorageStatus(result, Session().Set(args[0].AsText(), args[1]), ScriptStore::Session))
        result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_StorageHasValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageHasValue, args, result)) return result;
    // Asks about presence and not content: a key that holds Integer 0 or an empty Text still
    // answers true.
    result.value = Value::Bool(Session().Has(args[0].AsText()));
    return result;
}

BuiltinResult Bi_StorageIncrementValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    IncrementStoredValue(result, args, ScriptStore::Session);
    return result;
}

BuiltinResult Bi_StorageClearValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageClearValue, args, result)) return result;
    Session().Clear(args[0].AsText());
    // True means the call was carried out, not that something was removed: an unknown key gives
    // the same answer.
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_StorageClearAll(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageClearAll, args, result)) return result;
    Session().ClearAll();
    // Empties the session store for every run that shares it; the persistent values are not
    // touched.
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_StorageGetPersistentValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageGetPersistentValue, args, result)) return result;
    result.value = Persistent().Get(args[0].AsText());
    // Answers from memory, so it sees a change at once, before the queued save has written it.
    // Before the load, a key that exists only in the file reads as Integer 0.
    return result;
}

BuiltinResult Bi_StorageSetPersistentValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageSetPersistentValue, args, result)) return result;
    const StorageStatus status = Persistent().Set(args[0].AsText(), args[1]);
    // status is kept in a variable because it is needed twice: Ok and NotSaved both pass the test,
    // then Ok answers true and NotSaved false, so a script can see that the value will not outlast
    // the session.
    if (FailWithStorageStatus(result, status, ScriptStore::Persistent))
        result.value = Value::Bool(status != StorageStatus::NotSaved);
    return result;
}

BuiltinResult Bi_StorageHasPersistentValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageHasPersistentValue, args, result)) return result;
    result.value = Value::Bool(Persistent().Has(args[0].AsText()));
    return result;
}

BuiltinResult Bi_StorageIncrementPersistentValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    // Shares its body with the session version; only the store argument differs, and it selects
    // the builtin id, the store and the message for a full store.
    IncrementStoredValue(result, args, ScriptStore::Persistent);
    return result;
}

BuiltinResult Bi_StorageClearPersistentValue(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageClearPersistentValue, args, result)) return result;
    Persistent().Clear(args[0].AsText());
    // With saving off the key goes from memory only, and the answer is still true: Clear returns
    // no status that could tell the difference.
    result.value = Value::Bool(true);
    return result;
}

BuiltinResult Bi_StorageClearAllPersistent(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StorageClearAllPersistent, args, result)) return result;
    Persistent().ClearAll();
    // Asks for at most one save, however many values were removed, since ClearAll notifies once
    // and only if the store held something.
    result.value = Value::Bool(true);
    return result;
}

}  // namespace vn::scripting
