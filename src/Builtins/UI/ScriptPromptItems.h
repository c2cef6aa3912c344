#pragma once
// How one Text argument becomes the items of a popup menu or of a list picker, and the text a message
// box answer gives a script.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Presentation/Dialogs/ScriptPrompts.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/Value.h"

namespace vn::scripting {

inline constexpr std::size_t kPromptItemMaxChars = 260;
inline constexpr int kMenuItemsMost = 100;
inline constexpr std::size_t kListItemsMost = 5000;

enum class [[nodiscard]] ItemsOutcome { Read = 0, NoItem = 1, TooMany = 2 };

// One item per line (LF, an optional CR before it); a line of exactly "-" is a separator, which does not
// count; empty lines are skipped; labels are cut to 260 characters. The output is empty unless Read.
ItemsOutcome ParseMenuItems(std::u16string_view text, std::vector<ScriptMenuItem>& items);
// One item per non-empty line, cut to 260 characters; at most 5,000. The output is empty on TooMany.
ItemsOutcome ParseListItems(std::u16string_view text, std::vector<std::u16string>& items);
// ParseListItems of a Text argument as a builtin outcome: no item fails only when `required`.
bool ReadListPickerItems(const Value& value, bool required, std::vector<std::u16string>& items, BuiltinResult& result);
// A message box's buttons text ("OK", "OKCancel", "YesNo", "YesNoCancel", "RetryCancel",
// "AbortRetryIgnore": exact, with case) as its set 0..5, and its icon text ("None", "Information",
// "Warning", "Error", "Question") as 0..4; none for any other text.
std::optional<std::int32_t> MessageBoxButtonSetOf(std::u16string_view text);
std::optional<std::int32_t> MessageBoxIconOf(std::u16string_view text);
// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No" for the dialog ids 1 to 7; empty otherwise.
std::u16string MessageBoxResultText(int dialogId);

}  // namespace vn::scripting
