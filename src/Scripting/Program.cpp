/*
 * Builds a Program by appending to its vectors and returning the new element's position, which
 * instructions then use as operand or jump target.
 */
#include "Scripting/Program.h"

#include <utility>

namespace vn::scripting {

std::uint32_t Program::AddConstant(Value value) {
    constants.push_back(std::move(value));
    return static_cast<std::uint32_t>(constants.size() - 1);
}

std::uint32_t Program::InternLocal(std::u16string_view name, LocalNameIndex& index) {
    // The size is taken before the append, so a new name gets exactly the slot it fills next.
    const auto [it, inserted] =
        index.try_emplace(std::u16string(name), static_cast<std::uint32_t>(localNames.size()));
    if (inserted) localNames.emplace_back(name);
    return it->second;
}

// Updates no LocalNameIndex, so a later indexed call would append the same name again.
std::uint32_t Program::InternLocal(std::u16string_view name) {
    for (std::size_t i = 0; i < localNames.size(); ++i)
        if (localNames[i] == name) return static_cast<std::uint32_t>(i);
    localNames.emplace_back(name);
    return static_cast<std::uint32_t>(localNames.size() - 1);
}

std::uint32_t Program::Emit(Instruction instruction) {
    instructions.push_back(instruction);
    return static_cast<std::uint32_t>(instructions.size() - 1);
}

}  // namespace vn::scripting
