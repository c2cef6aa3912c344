#include "Builtins/Mouse/MouseButtons.h"

#include <algorithm>
#include <limits>

#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

static_assert(ScriptConstantValue("MouseButton.Left") == 0);
static_assert(ScriptConstantValue("MouseButton.Right") == 1);
static_assert(ScriptConstantValue("MouseButton.Middle") == 2);
static_assert(ScriptConstantValue("MouseButton.X1") == 3);
static_assert(ScriptConstantValue("MouseButton.X2") == 4);
static_assert(ScriptConstantValue("MouseButton.Primary") == 5);
static_assert(ScriptConstantValue("MouseButton.Secondary") == 6);

constexpr MouseButtonEvents kButtons[] = {
    {0x0002, 0x0004, 0, 1},  // Left: MOUSEEVENTF_LEFTDOWN / LEFTUP, VK_LBUTTON
    {0x0008, 0x0010, 0, 2},  // Right: RIGHTDOWN / RIGHTUP, VK_RBUTTON
    {0x0020, 0x0040, 0, 4},  // Middle: MIDDLEDOWN / MIDDLEUP, VK_MBUTTON
    {0x0080, 0x0100, 1, 5},  // X1: XDOWN / XUP with XBUTTON1, VK_XBUTTON1
    {0x0080, 0x0100, 2, 6},  // X2: XDOWN / XUP with XBUTTON2, VK_XBUTTON2
};

}  // namespace

std::optional<MouseButtonEvents> ResolveMouseButton(std::int64_t button, bool buttonsSwapped) noexcept {
    if (button == 5) button = buttonsSwapped ? 1 : 0;       // Primary
    else if (button == 6) button = buttonsSwapped ? 0 : 1;  // Secondary
    if (button < 0 || button > 4) return std::nullopt;
    return kButtons[button];
}

bool FailBadMouseButton(BuiltinResult& result) { return result.Fail(base::StringId::MouseButtonInvalid); }

std::int32_t SaturateToInt32(std::int64_t value) noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vn::scripting
