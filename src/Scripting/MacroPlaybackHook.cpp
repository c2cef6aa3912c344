/*
 * Stands between the machine and the builtin handlers for recorded macros: it either calls the
 * row's handler with its own arguments, calls it with a rescaled wait, or answers for it. The
 * replay options are fetched again for each call. Thinning depends on a counter kept in the
 * execution context, so it carries on from one run of moves to the next.
 */
#include "Scripting/MacroPlaybackHook.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "Settings/Settings.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"

namespace vn::scripting {
namespace {

struct ReplayOptions {
    std::uint32_t speedPercent = 100;
    std::uint32_t moveStepInterval = 1;
};

// Without settings the defaults stand, 100 percent and interval 1, which leave waits and moves as
// recorded.
ReplayOptions CurrentReplayOptions() {
    ReplayOptions options;
    if (const std::shared_ptr<const config::Settings> settings = CurrentScriptSettings()) {
        options.speedPercent = settings->general.macro_replay_speed_percent;
        options.moveStepInterval = settings->general.macro_replay_move_step_interval;
    }
    return options;
}

// The row that a CallBuiltin operand names in the runtime table.
bool NamesMouseMoveTo(std::uint32_t operand) {
    const BuiltinTable& table = GetBuiltinTable();
    const std::uint16_t index = CallIndex(operand);
    return index < table.size() && table[index].name == "MouseMoveTo";
}

// Scans forward in instruction order without following jumps, and passes over everything but
// CallBuiltin. A wait between two moves therefore makes the first one the last of its run.
bool NextCallIsMouseMove(std::span<const Instruction> instructions, std::uint32_t callIndex) {
    for (std::size_t i = static_cast<std::size_t>(callIndex) + 1; i < instructions.size(); ++i)
        if (instructions[i].opcode == static_cast<std::uint8_t>(OpCode::CallBuiltin))
            return NamesMouseMoveTo(instructions[i].operand);
    return false;
}

}  // namespace

std::int64_t ScaleReplayWait(std::int64_t waitMs, std::uint32_t speedPercent) noexcept {
    // 128 bits hold waitMs * 100 exactly; only the quotient may leave the 64-bit range (speeds below
    // 100 lengthen the wait), and it is clamped there.
    const __int128 scaled = static_cast<__int128>(waitMs) * 100 / std::max<std::uint32_t>(speedPercent, 1);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    if (scaled > kMax) return kMax;
    if (scaled < kMin) return kMin;
    return static_cast<std::int64_t>(scaled);
}

void MacroPlaybackHook(BuiltinResult& result, std::span<const Instruction> instructions, std::uint32_t callIndex,
                       const BuiltinEntry& row, std::span<const Value> args, ExecutionContext& context) {
    const ReplayOptions options = CurrentReplayOptions();
    if (row.name == "UtilityWait" && args.size() == 1 && args[0].IsInteger()) {
        const Value scaled = Value::Integer(ScaleReplayWait(args[0].AsInteger(), options.speedPercent));
        result = row.handler(std::span<const Value>(&scaled, 1), context);
        return;
    }
    if (row.name == "MouseMoveTo") {
        const std::uint32_t k = std::max<std::uint32_t>(options.moveStepInterval, 1);
        const bool nextIsMove = NextCallIsMouseMove(instructions, callIndex);
        const auto counter = static_cast<std::uint32_t>(context.mouseMoveCount);
        // Counts skipped moves too, and in unsigned arithmetic, so that passing the largest value
        // wraps instead of overflowing.
        context.mouseMoveCount = static_cast<std::int32_t>(counter + 1u);
        // With k = 3 and five moves from counter 0, moves 0 and 3 fall on the interval and 4 is
        // the last, so 1 and 2 are skipped. The last must run so that the pointer ends where the
        // recording left it.
        if (k > 1 && nextIsMove && counter % k != 0) {
            result = BuiltinResult{Value::Bool(true), true, {}};
            return;
        }
    }
    result = row.handler(args, context);
}

}  // namespace vn::scripting
