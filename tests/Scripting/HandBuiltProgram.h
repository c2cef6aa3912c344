#pragma once
// Programs assembled by hand for the verifier and machine tests, and a replacement builtin table
// whose handlers the tests choose.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Scripting/Builtins/BuiltinTable.h"
#include "Scripting/Program.h"

namespace vn::scripting {

inline Program HandBuiltProgram(std::initializer_list<Instruction> code, std::initializer_list<Value> constants = {},
                                std::size_t localCount = 0) {
    Program program;
    program.instructions.assign(code.begin(), code.end());
    program.constants.assign(constants.begin(), constants.end());
    for (std::size_t i = 0; i < localCount; ++i) program.localNames.push_back(u"local" + std::u16string(1, u'0' + i));
    return program;
}

inline Instruction CallOf(BuiltinId id, std::uint16_t argumentCount) {
    return {OpCode::CallBuiltin, MakeCallOperand(static_cast<std::uint16_t>(id), argumentCount)};
}

// The runtime rows with some handlers swapped.
class ReplacementTable {
public:
    ReplacementTable() : rows_(BuildBuiltinTable()) {}
    ReplacementTable& With(BuiltinId id, BuiltinHandler handler) {
        rows_[static_cast<std::size_t>(id)].handler = handler;
        return *this;
    }
    const BuiltinEntry* Rows() const { return rows_.data(); }

private:
    BuiltinTable rows_;
};

}  // namespace vn::scripting
