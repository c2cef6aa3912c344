#include "Scripting/Builtins/BuiltinTable.h"

#include <iterator>

namespace vn::scripting {
namespace {

constexpr BuiltinEntry MakeEntry(BuiltinId id, BuiltinHandler handler) noexcept {
    const auto types = BuiltinParameterTypes(id);
    const auto count = static_cast<std::uint16_t>(types.size());
    return BuiltinEntry{BuiltinName(id), count, count, RealParameterMask(types), handler};
}

constexpr BuiltinEntry kRows[] = {
#define VN_BUILTIN(name, types, ...) MakeEntry(BuiltinId::name, &Bi_##name),
#include "Scripting/Builtins/Builtins.def"
#undef VN_BUILTIN
};
static_assert(std::size(kRows) == kBuiltinCount);

// Row names are ASCII, so a UTF-16 name matches when each unit equals the row's byte.
bool SameName(std::string_view rowName, std::string_view name) { return rowName == name; }
bool SameName(std::string_view rowName, std::u16string_view name) {
    if (rowName.size() != name.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (static_cast<char16_t>(static_cast<unsigned char>(rowName[k])) != name[k]) return false;
    return true;
}

template <typename Name>
std::optional<std::uint16_t> FindByName(Name name) {
    const BuiltinTable& table = GetBuiltinTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (SameName(table[i].name, name)) return static_cast<std::uint16_t>(i);
    return std::nullopt;
}

}  // namespace

BuiltinTable BuildBuiltinTable() { return BuiltinTable(std::begin(kRows), std::end(kRows)); }

const BuiltinTable& GetBuiltinTable() {
    // A function-local static is initialised once, thread-safely: concurrent first callers wait for
    // the one build, and a build that fails (memory exhausted) leaves it to the next call.
    static const BuiltinTable table = BuildBuiltinTable();
    return table;
}

std::optional<std::uint16_t> FindBuiltin(std::string_view name) { return FindByName(name); }
std::optional<std::uint16_t> FindBuiltin(std::u16string_view name) { return FindByName(name); }

}  // namespace vn::scripting
