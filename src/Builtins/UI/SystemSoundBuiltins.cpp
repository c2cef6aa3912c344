// UIPlaySystemSound: one of the system's event sounds, as set in the Sound settings. MessageBeep
// returns at once while the sound plays.
#include <array>
#include <cstdint>

#include "Base/Strings/StringId.h"
#include "Builtins/Multimedia/SoundOutput.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

static_assert(ScriptConstantValue("SystemSound.Default") == 0);
static_assert(ScriptConstantValue("SystemSound.Question") == 4);

// Indexed by the SystemSound constant.
constexpr std::array<BeepType, 5> kBeepOfKind{BeepType::Ok, BeepType::Information, BeepType::Warning,
                                              BeepType::Error, BeepType::Question};

}  // namespace

BuiltinResult Bi_UIPlaySystemSound(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::UIPlaySystemSound, args, result)) return result;
    const std::int64_t kind = args[0].AsInteger();
    if (kind < 0 || kind >= static_cast<std::int64_t>(kBeepOfKind.size())) {
        result.Fail(base::StringId::SystemSoundKindInvalid);
        return result;
    }
    result.value = Value::Bool(CurrentSoundOutput().Beep(kBeepOfKind[static_cast<std::size_t>(kind)]));
    return result;
}

}  // namespace vn::scripting
