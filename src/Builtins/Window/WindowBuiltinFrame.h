#pragma once
// The frame every Window builtin follows: the result preset to the builtin's neutral value, the
// argument count and types checked, then the builtin's own work; a failure is only ever an argument
// error or one the builtin names (a bad snap position, a pattern that does not compile, a text too
// long). A window, desktop or program that does not cooperate gives the neutral value with success.
//
// Thread: the run's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Value.h"

namespace vn::scripting {

class WindowFrame {
public:
    WindowFrame(BuiltinId id, std::span<const Value> args, Value neutral) {
        result_.value = std::move(neutral);
        passed_ = CheckBuiltinArguments(id, args, result_);
    }
    bool Passed() const { return passed_; }
    // The result as it stands (the neutral value, or the argument failure).
    BuiltinResult Take() { return std::move(result_); }
    BuiltinResult Answer(Value value) {
        result_.value = std::move(value);
        return std::move(result_);
    }
    BuiltinResult Fail(base::StringId id) {
        result_.Fail(id);
        return std::move(result_);
    }

private:
    BuiltinResult result_;
    bool passed_ = false;
};

// A script integer where a system call takes 32 bits: its low 32 bits.
inline std::int32_t Low32(const Value& value) { return static_cast<std::int32_t>(value.AsInteger()); }

// The taskbars and the desktop's own windows, which a script may not hide: compared ignoring ASCII case.
bool IsShellClass(std::u16string_view className);

}  // namespace vn::scripting
