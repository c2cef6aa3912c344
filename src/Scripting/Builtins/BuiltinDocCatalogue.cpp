/*
 * Turns the constant documentation rows into the catalogue that callers read at run time. The
 * build stops unless the rows agree with the runtime table in order, names and parameter counts.
 * The catalogue and the category list are each built on first call and returned by reference, so
 * callers share one copy.
 */
#include "Scripting/Builtins/BuiltinDocCatalogue.h"

#include "Scripting/Builtins/BuiltinDocRows.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

// Must hold before the comparison below, which uses one index for both tables.
static_assert(builtin_doc::kRows.size() == kBuiltinCount);

// Compares names and parameter counts only; a differing type letter is not noticed here.
constexpr bool RowsMatchTheRuntimeTable() {
    for (std::size_t i = 0; i < kBuiltinCount; ++i) {
        const builtin_doc::Row& row = builtin_doc::kRows[i];
        if (row.name != kBuiltinNames[i] || row.parameters.size() != kBuiltinParameterTypes[i].size()) return false;
    }
    return true;
}
static_assert(RowsMatchTheRuntimeTable(), "documentation rows and runtime rows are the same builtins");

constexpr std::uint8_t TypeCodeOfLetter(char letter) noexcept {
    return static_cast<std::uint8_t>(builtin_detail::TypeCodeFromLetter(letter));
}

BuiltinDocCatalogue BuildRows() {
    BuiltinDocCatalogue rows;
    rows.reserve(builtin_doc::kRows.size());
    for (const builtin_doc::Row& row : builtin_doc::kRows) {
        // The values follow the member order of BuiltinDoc; the two empty braces are the lists
        // filled below.
        BuiltinDoc doc{row.name,  CategoryOfBuiltin(row.name), {}, {}, static_cast<std::uint8_t>(row.flag),
                       builtin_doc::TextIdBase(row.textNumber), TypeCodeOfLetter(row.resultLetter)};
        if (!row.parameters.empty()) {
            doc.parameterTypes.reserve(row.parameters.size());
            doc.parameterNames.reserve(row.parameters.size());
            for (std::size_t i = 0; i < row.parameters.size(); ++i) {
                // Letter i belongs to parameter i, so a row needs at least as many letters as
                // parameters.
                doc.parameterTypes.push_back(TypeCodeOfLetter(row.letters[i]));
                doc.parameterNames.push_back(row.parameters[i].name);
            }
        }
        rows.push_back(std::move(doc));
    }
    return rows;
}

}  // namespace

const BuiltinDocCatalogue& BuildBuiltinDocCatalogue() {
    // A function-local static: built once, thread-safely; a build that throws leaves it to the next call.
    static const BuiltinDocCatalogue catalogue = BuildRows();
    return catalogue;
}

const std::vector<BuiltinCategory>& BuiltinCategoryNames() {
    static const std::vector<BuiltinCategory> names(kBuiltinCategoryNames.begin(), kBuiltinCategoryNames.end());
    return names;
}

// The result views the constant category table, not the argument, so it may outlive the name.
// TimerStart gives Timer because a capital follows; Timers gives the empty view.
std::string_view CategoryOfBuiltin(std::string_view name) noexcept { return CategoryOfBuiltinName(name); }

}  // namespace vn::scripting
