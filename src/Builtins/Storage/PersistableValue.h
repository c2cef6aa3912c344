#pragma once
// What the persistent store keeps: the four kinds storage.toml can hold, as the file's own variant.
// Pure functions: safe on any thread.
#include <optional>

#include "Scripting/Value.h"
#include "Storage/ScriptStorageFile.h"

namespace vn::scripting {

using PersistableValue = config::PersistentValue;

// Bool, Integer, Real and Text keep their kind and content; a Window has no persistable form.
std::optional<PersistableValue> ToPersistableValue(const Value& value);
Value FromPersistableValue(const PersistableValue& value);
// Same kind and same content: Texts unit by unit, Reals bit for bit (so -0.0 is not 0.0 and a NaN
// equals the same NaN: storing either over the other is a change, storing one over itself is not).
bool SamePersistableValue(const PersistableValue& a, const PersistableValue& b);

}  // namespace vn::scripting
