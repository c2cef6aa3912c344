#pragma once
// The sending operations of the Keyboard builtins: one virtual key (or its window command), one key
// combination, the records of one key-sequence step, and a whole key sequence.
// Thread: the run's.
#include <cstdint>
#include <stop_token>
#include <vector>

#include "Builtins/Keyboard/KeySequence.h"
#include "Input/Injection/InputRecord.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/ExecutionContext.h"

namespace vn::input {
class PendingExpansionBoundary;
}

namespace vn::scripting {

enum class KeyMode : std::uint8_t { Down, Up, Press };

// Keys 166..183 stand for the window commands 1..18 (browser, volume, media, launch keys).
bool IsAppCommandKey(int virtualKey) noexcept;

// KeyboardPressKey, KeyboardKeyDown and KeyboardKeyUp after their argument checks.
void SendVirtualKey(BuiltinResult& result, int virtualKey, KeyMode mode, ExecutionContext& context);

// Modifiers and key in one call, or paced by the typing delay when a boundary is passed (whose
// completion then follows once); with releaseHeldShift the physically held Shift keys are lifted
// around it. True when at least the combination's records were inserted.
bool SendKeyCombo(std::uint8_t modifiers, int virtualKey, input::PendingExpansionBoundary* boundary,
                  bool releaseHeldShift, const std::stop_token& stop);

// A key step's records for `count` presses (kinds 0 and 1 only).
void AppendStepInputs(const KeySequenceStep& step, std::uint32_t count, std::vector<input::InputRecord>& records);

// KeyboardSendKeys after the argument checks: parses, resolves characters with modifiers against the
// foreground window's layout and sends. Fails the result for a sequence that cannot be sent.
void SendKeySequence(BuiltinResult& result, std::u16string_view text, ExecutionContext& context);

}  // namespace vn::scripting
