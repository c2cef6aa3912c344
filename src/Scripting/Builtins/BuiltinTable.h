#pragma once
// The runtime builtin table: where the script language's builtin names meet their handlers. The
// compilers resolve a call's name to a row and check its argument count; programs carry the row's
// index; the verifier and the virtual machine address the row by that index.
//
// Thread: any. Built once on first use (concurrent first callers wait for that one build) and
// read-only afterwards, so it is read without locks.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

struct BuiltinEntry {
    std::string_view name;               // static ASCII text, category first (WindowClose)
    std::uint16_t minimumArgumentCount;  // both counts are the builtin's number of parameters
    std::uint16_t maximumArgumentCount;
    std::uint32_t realParameterMask;     // RealParameterMask of the parameter list; 0 skips promotion
    BuiltinHandler handler;
};

// 417 rows in Builtins.def order. A replacement table (the sandbox's) keeps that size and order and
// swaps only handlers, since compiled programs hold indexes into this one.
using BuiltinTable = std::vector<BuiltinEntry>;

const BuiltinTable& GetBuiltinTable();
// Makes a fresh copy of the rows; GetBuiltinTable's first use is its only caller in the program.
BuiltinTable BuildBuiltinTable();

// The row index of a builtin by its exact, case-sensitive name; nothing for any other text.
std::optional<std::uint16_t> FindBuiltin(std::string_view name);
std::optional<std::uint16_t> FindBuiltin(std::u16string_view name);

}  // namespace vn::scripting
