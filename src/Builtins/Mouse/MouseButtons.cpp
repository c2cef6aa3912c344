/*
 * Turns a script's button number into a physical one by mapping the two logical values first, then
 * using the result as index into the virtual-key table.
 */
#include "Builtins/Mouse/MouseButtons.h"

#include <algorithm>
#include <limits>

#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

// The code below uses bare numbers, so renumbering a script constant must break the build here.
static_assert(ScriptConstantValue("MouseButton.Left") == 0);
static_assert(ScriptConstantValue("MouseButton.Right") == 1);
static_assert(ScriptConstantValue("MouseButton.Middle") == 2);
static_assert(ScriptConstantValue("MouseButton.X1") == 3);
static_assert(ScriptConstantValue("MouseButton.X2") == 4);
static_assert(ScriptConstantValue("MouseButton.Primary") == 5);
static_assert(ScriptConstantValue("MouseButton.Secondary") == 6);

// VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2.
constexpr int kButtonVirtualKeys[] = {1, 2, 4, 5, 6};

}  // namespace

std::optional<ResolvedMouseButton> ResolveMouseButton(std::int64_t button, bool buttonsSwapped) noexcept {
    // With swapped buttons, 5 becomes 1 and yields {1, 2}.
    if (button == 5) button = buttonsSwapped ? 1 : 0;       // Primary
    else if (button == 6) button = buttonsSwapped ? 0 : 1;  // Secondary
    // Checked after the mapping, which brings 5 and 6 into range, and before the five-entry table
    // is indexed.
    if (button < 0 || button > 4) return std::nullopt;
    return ResolvedMouseButton{static_cast<std::uint32_t>(button), kButtonVirtualKeys[button]};
}

bool FailBadMouseButton(BuiltinResult& result) { return result.Fail(base::StringId::MouseButtonInvalid); }

std::int32_t SaturateToInt32(std::int64_t value) noexcept {
    // Clamping in 64 bits keeps the cast from wrapping: 2147483648 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vn::scripting
