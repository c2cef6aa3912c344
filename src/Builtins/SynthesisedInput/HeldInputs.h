#pragma once
// What KeyboardKeyDown and MouseButtonDown leave pressed, noted in the run's context so that a run
// that fails or is stopped between a down and its up lets go (the up builtins take their entry back).
// Thread: the run's.
#include <cstdint>

#include "Scripting/ExecutionContext.h"

namespace vn::scripting {

void NoteKeyPressed(HeldInputs& held, std::uint8_t virtualKey);
void NoteKeyReleased(HeldInputs& held, std::uint8_t virtualKey);
// Buttons as resolved: 0 left, 1 right, 2 middle, 3 X1, 4 X2.
void NoteButtonPressed(HeldInputs& held, std::uint8_t button);
void NoteButtonReleased(HeldInputs& held, std::uint8_t button);

// Key-ups (latest first), then button-ups, tagged, in one call; the lists are emptied.
void ReleaseHeldInputs(HeldInputs& held);

}  // namespace vn::scripting
