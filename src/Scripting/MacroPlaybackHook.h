#pragma once
// Builtin calls of a program that the macro recorder wrote go through here instead of straight to
// their handlers (unless the run is a dry run), so that replay follows the user's replay speed and
// mouse-move thinning:
//  - UtilityWait with one Integer argument waits waitMs * 100 / max(speed, 1) instead
//    (macro_replay_speed_percent: 200 halves every wait, 50 doubles it);
//  - of a run of consecutive MouseMoveTo calls only every k-th (by the context's mouse-move counter,
//    k = macro_replay_move_step_interval) and the last are carried out; the others succeed with
//    Bool true without moving.
// Every other call reaches its handler unchanged.
//
// Thread: the run's own.
#include <cstdint>
#include <span>

#include "Scripting/BuiltinResult.h"
#include "Scripting/Program.h"
#include "Scripting/Value.h"

namespace vn::scripting {

struct BuiltinEntry;
struct ExecutionContext;

// The wait that replaces waitMs at the given speed, truncated toward zero. Saturates at the ends of
// the 64-bit range instead of overflowing (a recorded wait times 100 can exceed it).
std::int64_t ScaleReplayWait(std::int64_t waitMs, std::uint32_t speedPercent) noexcept;

// Fills result in place of row.handler(args, context); callIndex is the calling instruction.
void MacroPlaybackHook(BuiltinResult& result, std::span<const Instruction> instructions, std::uint32_t callIndex,
                       const BuiltinEntry& row, std::span<const Value> args, ExecutionContext& context);

}  // namespace vn::scripting
