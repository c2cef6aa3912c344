#pragma once
// The 29 builtin categories and the rule that finds a builtin's category from its name: the longest
// category name that begins the name at one of its capitalised word boundaries (UIShowMenu is UI,
// UtilityWait is Utility; Filed, File2 and Windows have none). Constant data, usable at compile time.
#include <array>
#include <string_view>

namespace vn::scripting {

using BuiltinCategory = std::string_view;

// In ascending byte order. No name begins another, so at most one qualifies for any builtin name.
inline constexpr std::array<std::string_view, 29> kBuiltinCategoryNames = {
    "AutoHotkey", "Capture", "Clipboard", "Context", "DateTime", "Display", "Engine", "File",
    "Folder", "GestureProfile", "Keyboard", "Macro", "Math", "Mouse", "Multimedia", "Plugin",
    "Region", "Serial", "Shell", "Snippet", "Storage", "String", "Style", "System",
    "Timer", "Tray", "UI", "Utility", "Window"};

// The entry of kBuiltinCategoryNames (a view of the same text) or the empty view.
constexpr std::string_view CategoryOfBuiltinName(std::string_view name) noexcept {
    std::string_view result;
    for (const std::string_view category : kBuiltinCategoryNames) {
        if (name.size() < category.size() || category.size() <= result.size()) continue;
        if (name.substr(0, category.size()) != category) continue;
        if (name.size() > category.size() && !(name[category.size()] >= 'A' && name[category.size()] <= 'Z')) continue;
        result = category;
    }
    return result;
}

}  // namespace vn::scripting
