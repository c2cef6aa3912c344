/*
 * Proves stack heights and operand ranges by walking the program from instruction 0 with an empty
 * stack. VerifyProgram turns away an empty program, runs Verifier's worklist, and builds the
 * execution form only if no problem was added. Visit records the depth at the first arrival,
 * checks the instruction and queues its successors through Follow. A failed check ends that path
 * but not the walk, so one call can report several problems.
 */
#include "Scripting/BytecodeVerifier.h"

#include <utility>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/ExecutionForm.h"

namespace vn::scripting {
namespace {

std::string Decimal(std::uint64_t value) { return std::to_string(value); }

// Depth before the instruction; kUnreached until a path arrives.
constexpr std::uint32_t kUnreached = 0xFFFFFFFFu;

struct Pending {
    std::size_t index;
    std::uint32_t depth;
};

// One walk over one Program. It holds references to the program and the problem list, so both must
// outlive it.
class Verifier {
public:
    Verifier(const Program& program, std::vector<std::string>& problems)
        : program_(program), problems_(problems), depths_(program.instructions.size(), kUnreached) {}

    // Pending paths sit in a vector instead of on the call stack, so a long program causes no deep
    // recursion. The loop ends because an instruction queues successors only on its first visit.
    void Run() {
        worklist_.push_back({0, 0});
        while (!worklist_.empty()) {
            const Pending next = worklist_.back();
            worklist_.pop_back();
            Visit(next.index, next.depth);
        }
    }

private:
    void Problem(std::size_t index, std::string_view text) { AddVerifierProblem(problems_, index, text); }

    void Visit(std::size_t i, std::uint32_t d) {
        const std::size_t count = program_.instructions.size();
        // Reached when the last instruction falls through to i + 1; jump targets are checked
        // before they are queued. The test must come before depths_[i] is read.
        if (i >= count) {
            Problem(i, "instruction pointer is out of range");
            return;
        }
        // Paths that meet must agree on the depth. A loop whose body leaves one extra value
        // returns to its head with depth 1 against the recorded 0, and is reported here instead of
        // being walked again.
        if (depths_[i] != kUnreached) {
            if (depths_[i] != d)
                Problem(i, "reachable with stack depth " + Decimal(d) + " via one path and " + Decimal(depths_[i]) +
                               " via another");
            return;
        }
        // Recorded before the checks below, so a faulty instruction reached again at the same
        // depth is not reported twice.
        depths_[i] = d;
        // The push that goes over the limit is reported at the instruction after it. Stopping here
        // also keeps followed depths far below kUnreached, so a real depth is never mistaken for
        // the marker.
        if (d > kMaxStackDepth) {
            Problem(i, "stack depth " + Decimal(d) + " exceeds the safety limit (" + Decimal(kMaxStackDepth) + ")");
            return;
        }

        const Instruction& instruction = program_.instructions[i];
        const std::uint32_t operand = instruction.operand;
        const StackEffect effect = OpStackClass(instruction);
        const std::uint32_t p = effect.pops;
        const std::uint32_t q = effect.pushes;
        if (!IsKnownOpCode(instruction.opcode)) {
            // No compiler emits such a byte; the machine could only fail on it, so the program is refused.
            Problem(i, "opcode " + Decimal(instruction.opcode) + " is not an instruction (the highest is " +
                           Decimal(kOpCodeCount - 1) + ")");
            return;
        }
        switch (instruction.Op()) {
            case OpCode::PushConst:
                if (operand >= program_.constants.size()) {
                    Problem(i, "constant index " + Decimal(operand) + " out of range");
                    return;
                }
                Follow(i + 1, d + 1);
                return;
            case OpCode::LoadLocal:
            case OpCode::StoreLocal:
                if (operand >= program_.localNames.size()) {
                    Problem(i, "local index " + Decimal(operand) + " out of range");
                    return;
                }
                // Must come before the subtraction below: the depths are unsigned, and d + q - p
                // would wrap to a huge value if p exceeded d + q.
                if (!CheckStackUnderflow(d, p, i, problems_)) return;
                Follow(i + 1, d + q - p);
                return;
            case OpCode::CallBuiltin: {
                const BuiltinTable& table = GetBuiltinTable();
                const std::uint16_t index = CallIndex(operand);
                const std::uint16_t n = CallArgumentCount(operand);
                if (index >= table.size()) {
                    Problem(i, "builtin index " + Decimal(index) + " out of range");
                    return;
                }
                const BuiltinEntry& row = table[index];
                if (!CheckArgumentCount(i, "calls builtin with ", n, row.minimumArgumentCount,
                                        row.maximumArgumentCount))
                    return;
                // The values popped are the n encoded in the call, not the fixed effect p. The
                // call leaves one result: depth 5 with 3 arguments continues at 5 + 1 - 3 = 3.
                if (!CheckStackUnderflow(d, n, i, problems_)) return;
                Follow(i + 1, d + 1 - n);
                return;
            }
            case OpCode::CallPlugin: {
                const std::uint16_t index = CallIndex(operand);
                const std::uint16_t n = CallArgumentCount(operand);
                if (index >= program_.pluginCalls.size()) {
                    Problem(i, "plugin call index " + Decimal(index) + " out of range");
                    return;
                }
                // The accepted argument range comes from the program's own plugin reference,
                // whereas a builtin's comes from the runtime table.
                const PluginBuiltinRef& reference = program_.pluginCalls[index];
                if (!CheckArgumentCount(i, "calls plugin builtin with ", n, reference.minimumArgumentCount,
                                        reference.maximumArgumentCount))
                    return;
                if (!CheckStackUnderflow(d, n, i, problems_)) return;
                Follow(i + 1, d + 1 - n);
                return;
            }
            case OpCode::Jump:
                if (!CheckJumpTarget(i, operand)) return;
                // The target is the sole successor. The next instruction is visited only if some
                // other path leads to it.
                Follow(operand, d);
                return;
            case OpCode::JumpIfFalse:
                if (!CheckJumpTarget(i, operand)) return;
                if (!CheckStackUnderflow(d, p, i, problems_)) return;
                // Last in, first out: the target is examined first.
                Follow(i + 1, d - 1);
                Follow(operand, d - 1);
                return;
            case OpCode::Halt:
                // Halt queues no successor, so each path that gets here ends. A single remaining
                // value is allowed.
                if (d > 1)
                    Problem(i, "Halt reached with " + Decimal(d) + " values on the stack (expected 0 or 1)");
                return;
            // These opcodes have no operand to range-check, so only the depth matters. With p = 2
            // and q = 1, depth 2 continues at 1. The switch has no default, which lets a compiler
            // warn about an OpCode without a case.
            case OpCode::Pop:
            case OpCode::Add:
            case OpCode::Sub:
            case OpCode::Mul:
            case OpCode::Div:
            case OpCode::Equal:
            case OpCode::NotEqual:
            case OpCode::Less:
            case OpCode::LessEqual:
            case OpCode::Greater:
            case OpCode::GreaterEqual:
            case OpCode::And:
            case OpCode::Or:
            case OpCode::BitAnd:
            case OpCode::BitOr:
            case OpCode::BitXor:
            case OpCode::ShiftLeft:
            case OpCode::ShiftRight:
            case OpCode::Not:
            case OpCode::Negate:
            case OpCode::BitNot:
                if (!CheckStackUnderflow(d, p, i, problems_)) return;
                Follow(i + 1, d + q - p);
                return;
        }
    }

    void Follow(std::size_t index, std::uint32_t depth) { worklist_.push_back({index, depth}); }

    bool CheckJumpTarget(std::size_t i, std::uint32_t target) {
        if (target < program_.instructions.size()) return true;
        Problem(i, "jump target " + Decimal(target) + " out of range");
        return false;
    }

    // Both bounds are inclusive. Builtin rows store the same count in both, so MathPow called with
    // 1 argument reads "expected between 2 and 2".
    bool CheckArgumentCount(std::size_t i, std::string_view what, std::uint16_t n, std::uint16_t minimum,
                            std::uint16_t maximum) {
        if (n >= minimum && n <= maximum) return true;
        Problem(i, std::string(what) + Decimal(n) + " argument(s), expected between " + Decimal(minimum) + " and " +
                       Decimal(maximum));
        return false;
    }

    const Program& program_;
    std::vector<std::string>& problems_;
    // One entry per instruction, in the same order.
    std::vector<std::uint32_t> depths_;
    std::vector<Pending> worklist_;
};

}  // namespace

void AddVerifierProblem(std::vector<std::string>& problems, std::size_t instructionIndex, std::string_view text) {
    std::string line = "instruction " + Decimal(instructionIndex) + ": ";
    line.append(text);
    problems.push_back(std::move(line));
}

// Equality passes: popping 2 values from a depth of 2 leaves an empty stack.
bool CheckStackUnderflow(std::uint32_t depth, std::uint32_t pops, std::size_t instructionIndex,
                         std::vector<std::string>& problems) {
    if (depth >= pops) return true;
    AddVerifierProblem(problems, instructionIndex,
                       "requires " + Decimal(pops) + " value(s) on the stack, only " + Decimal(depth) + " available");
    return false;
}

bool VerifyProgram(const Program& program, std::vector<std::string>& problems) {
    // The caller's list may already hold texts, so success is judged by growth from this size.
    const std::size_t before = problems.size();
    // Cleared before any check, so every failing return leaves the program without a form from an
    // earlier pass.
    program.executionForm.reset();
    // Must return here: back() below and the walk's start at instruction 0 both need at least one
    // instruction.
    if (program.instructions.empty()) {
        problems.emplace_back("program has no instructions");
        return false;
    }
    // Does not return, so the walk can still add its own problems; the size comparison afterwards
    // makes the result false.
    if (program.instructions.back().opcode != static_cast<std::uint8_t>(OpCode::Halt))
        problems.emplace_back(
            "program does not end with Halt -- both compilers are expected to append one; a hand-assembled "
            "program must too");
    Verifier(program, problems).Run();
    if (problems.size() != before) return false;
    program.executionForm = BuildExecutionForm(program);
    return true;
}

}  // namespace vn::scripting
