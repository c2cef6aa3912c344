/*
 * Renders a program instruction by instruction, joined by "; ", choosing the form of each operand
 * from the kOpInfo entry of its opcode. Constant and local operands are looked up in the program's
 * own tables and passed to the two helpers, which turn values and names into UTF-8. An index
 * outside its table prints as "?", so a malformed program can still be listed and compared.
 */
#pragma once
// A compiled program as one line of text, so that tests can compare whole programs in a table row:
// "PushConst 3; StoreLocal ^repeat1.limit; CallBuiltin UtilityWait/1; JumpIfFalse ->9; Halt".
// Constants print as their values (Texts quoted), locals by name (U+0001 as ^), calls by name.
#include <string>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/Program.h"

namespace vn::scripting {

// The r suffix and the quotes keep types apart: Integer 3, a Real and Text '3' cannot be mistaken
// for each other in a listing.
inline std::string ListingValue(const Value& value) {
    switch (value.Type()) {
        case TypeCode::Bool: return value.AsBool() ? "true" : "false";
        case TypeCode::Integer: return std::to_string(value.AsInteger());
        case TypeCode::Real: return base::Utf16ToUtf8(ValueToText(value)) + "r";
        case TypeCode::Text: return "'" + base::Utf16ToUtf8(value.AsText()) + "'";
        default: return base::Utf16ToUtf8(ValueToText(value));
    }
}

inline std::string ListingLocal(const std::u16string& name) {
    std::string text = base::Utf16ToUtf8(name);
    // Replacing single bytes is correct in UTF-8, because every byte of a multi-byte character is
    // 0x80 or above and cannot equal 0x01.
    for (char& c : text)
        if (c == '\x01') c = '^';
    return text;
}

inline std::string ProgramListing(const Program& program) {
    std::string listing;
    for (const Instruction& instruction : program.instructions) {
        if (!listing.empty()) listing += "; ";
        listing += OpCodeName(instruction.opcode);
        // kOpInfo is indexed by opcode, so an unknown one must leave before the lookup; only its
        // name is listed.
        if (!IsKnownOpCode(instruction.opcode)) continue;
        const std::uint32_t operand = instruction.operand;
        switch (kOpInfo[instruction.opcode].operand) {
            case OperandKind::None: break;
            case OperandKind::ConstantIndex:
                listing += ' ';
                listing += operand < program.constants.size() ? ListingValue(program.constants[operand]) : "?";
                break;
            case OperandKind::LocalIndex:
                listing += ' ';
                listing += operand < program.localNames.size() ? ListingLocal(program.localNames[operand]) : "?";
                break;
            case OperandKind::JumpTarget: listing += " ->" + std::to_string(operand); break;
            case OperandKind::BuiltinCall:
                listing += ' ';
                // One operand packs both the builtin's index and the argument count, printed as
                // Name/count.
                listing += CallIndex(operand) < kBuiltinCount ? std::string(kBuiltinNames[CallIndex(operand)]) : "?";
                listing += '/' + std::to_string(CallArgumentCount(operand));
                break;
            case OperandKind::PluginCall:
                listing += ' ';
                // Plugin calls index the program's own list, not the fixed builtin table.
                listing += CallIndex(operand) < program.pluginCalls.size()
                               ? program.pluginCalls[CallIndex(operand)].builtinName
                               : "?";
                listing += '/' + std::to_string(CallArgumentCount(operand));
                break;
        }
    }
    return listing;
}

}  // namespace vn::scripting
