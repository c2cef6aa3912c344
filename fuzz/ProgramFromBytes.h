#pragma once
// A program from fuzz input, for the fuzz targets that run programs: a constant pool, locals,
// plugin-call references and instructions whose operands mostly fall in range. The mode byte's low bit
// chooses raw decoding (the verifier sees anything) or guided decoding (instructions are mended to keep
// the stack sound, so most programs pass and the machine's paths get explored); bit 1 marks the program
// as a recording's. Builtin calls take their argument counts from the table they will run against.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/Program.h"

namespace vn::fuzzing {

using namespace vn::scripting;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    std::size_t Remaining() const { return size_ - position_; }
    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() << 8 | Byte()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

inline Value PickConstant(std::uint8_t selector, std::uint8_t extra) {
    switch (selector % 12) {
        case 0: return Value::Integer(extra);
        case 1: return Value::Integer(-static_cast<std::int64_t>(extra));
        case 2: return Value::Integer(std::numeric_limits<std::int64_t>::min());
        case 3: return Value::Integer(std::numeric_limits<std::int64_t>::max());
        case 4: return Value::Real(extra / 4.0 - 8.0);
        case 5: return Value::Real(std::numeric_limits<double>::quiet_NaN());
        case 6: return Value::Real(-0.0);
        case 7: return Value::Text(std::u16string(extra % 5, static_cast<char16_t>(u'a' + extra % 3)));
        case 8: return Value::Text(u"\xD800z\xFFFF");
        case 9: return Value::Bool(extra & 1);
        case 10: return Value::Window(static_cast<WindowHandle>(extra));
        default: return Value::Integer(64 + extra % 8);
    }
}

// One instruction from the input; operands mostly in range, sometimes one past.
inline Instruction DecodeInstruction(Reader& in, const Program& program, std::size_t plannedCount, const BuiltinTable& table) {
    const std::uint8_t code = in.Byte() % (kOpCodeCount + 2);  // 29 and 30 are no instruction
    const std::uint8_t a = in.Byte();
    const std::uint8_t b = in.Byte();
    if (!IsKnownOpCode(code)) return Instruction::Raw(code, a);
    const auto op = static_cast<OpCode>(code);
    switch (kOpInfo[code].operand) {
        case OperandKind::None: return {op, 0};
        case OperandKind::ConstantIndex: return {op, static_cast<std::uint32_t>(a % (program.constants.size() + 1))};
        case OperandKind::LocalIndex: return {op, static_cast<std::uint32_t>(a % (program.localNames.size() + 1))};
        case OperandKind::JumpTarget: return {op, static_cast<std::uint32_t>((a << 8 | b) % (plannedCount + 1))};
        case OperandKind::BuiltinCall: {
            const auto index = static_cast<std::uint16_t>((a << 8 | b) % (table.size() + 1));
            std::uint16_t n = index < table.size() ? table[index].minimumArgumentCount : 0;
            if ((a & 0x0F) == 0) n = static_cast<std::uint16_t>(b % 4);
            return {op, MakeCallOperand(index, n)};
        }
        case OperandKind::PluginCall:
            return {op, MakeCallOperand(static_cast<std::uint16_t>(a % (program.pluginCalls.size() + 1)),
                                        static_cast<std::uint16_t>(b % 4))};
    }
    return {op, 0};
}

// Keeps the straight-line stack sound: an instruction that would underflow or overflow becomes one
// that does not, jumps go back only to an instruction reached with the depth they leave, and calls
// get an argument count their target accepts.
class Mender {
public:
    Mender(Program& program, const BuiltinTable& table) : program_(program), table_(table) {}

    void Add(Instruction instruction) {
        if (!IsKnownOpCode(instruction.opcode)) return;  // the guided mode keeps to real instructions
        OpCode op = instruction.Op();
        std::uint32_t operand = instruction.operand;
        switch (op) {
            case OpCode::PushConst:
                if (program_.constants.empty()) return;
                operand %= program_.constants.size();
                break;
            case OpCode::LoadLocal:
            case OpCode::StoreLocal:
                if (program_.localNames.empty()) return;
                operand %= program_.localNames.size();
                break;
            case OpCode::CallBuiltin: {
                const std::uint16_t index = CallIndex(operand) % table_.size();
                operand = MakeCallOperand(index, table_[index].minimumArgumentCount);
                break;
            }
            case OpCode::CallPlugin: {
                if (program_.pluginCalls.empty()) return;
                const std::uint16_t index = CallIndex(operand) % program_.pluginCalls.size();
                operand = MakeCallOperand(index, program_.pluginCalls[index].minimumArgumentCount);
                break;
            }
            case OpCode::Jump:
            case OpCode::JumpIfFalse: {
                const std::uint32_t after = depth_ - (op == OpCode::JumpIfFalse ? 1 : 0);
                if (op == OpCode::JumpIfFalse && depth_ == 0) return;
                std::vector<std::uint32_t> candidates;
                for (std::uint32_t i = 0; i < depths_.size(); ++i)
                    if (depths_[i] == after) candidates.push_back(i);
                if (candidates.empty()) return;
                operand = candidates[operand % candidates.size()];
                break;
            }
            case OpCode::Halt:
                if (depth_ > 1) return;
                break;
            default: break;
        }
        const StackEffect effect = OpStackClass({op, operand});
        if (effect.pops > depth_) return;
        if (depth_ - effect.pops + effect.pushes > kMaxStackDepth) return;
        depths_.push_back(depth_);
        program_.instructions.push_back({op, operand});
        // After an unconditional jump or Halt the next instruction is reached only by a jump; the
        // straight-line depth carries on as an estimate, which may make the verifier refuse.
        depth_ = depth_ - effect.pops + effect.pushes;
    }

    void Finish() {
        while (depth_ > 1) {
            program_.instructions.push_back({OpCode::Pop});
            --depth_;
        }
        program_.instructions.push_back({OpCode::Halt});
    }

private:
    Program& program_;
    const BuiltinTable& table_;
    std::uint32_t depth_ = 0;
    std::vector<std::uint32_t> depths_;
};

// Fills the program from the rest of the input after the mode byte; gives the step limit the input asks.
inline std::uint32_t DecodeProgram(Reader& in, std::uint8_t mode, Program& program, const BuiltinTable& table) {
    program.generatedByMacroRecorder = (mode & 2) != 0;
    const std::size_t constantCount = in.Byte() % 8;
    for (std::size_t i = 0; i < constantCount; ++i) {
        const std::uint8_t selector = in.Byte();
        program.constants.push_back(PickConstant(selector, in.Byte()));
    }
    const std::size_t localCount = in.Byte() % 5;
    for (std::size_t i = 0; i < localCount; ++i) program.InternLocal(u"v" + std::u16string(1, u'0' + i));
    const std::size_t pluginCount = in.Byte() % 4;
    for (std::size_t i = 0; i < pluginCount; ++i) {
        PluginBuiltinRef reference;
        reference.pluginId = "fuzz";
        reference.builtinIndex = static_cast<std::uint16_t>(i);
        reference.minimumArgumentCount = in.Byte() % 3;
        reference.maximumArgumentCount = static_cast<std::uint16_t>(reference.minimumArgumentCount + in.Byte() % 2);
        reference.builtinName = "FuzzCall" + std::to_string(i);
        program.pluginCalls.push_back(reference);
    }
    const std::uint32_t stepLimit = 1 + in.Byte() * 40u;

    const std::size_t plannedCount = in.Remaining() / 3 + 1;
    if ((mode & 1) == 0) {
        while (!in.Empty()) program.instructions.push_back(DecodeInstruction(in, program, plannedCount, table));
    } else {
        Mender mender(program, table);
        while (!in.Empty()) mender.Add(DecodeInstruction(in, program, plannedCount, table));
        mender.Finish();
    }

    return stepLimit;
}

}  // namespace vn::fuzzing
