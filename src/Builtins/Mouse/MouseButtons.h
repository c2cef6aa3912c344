#pragma once
// A script's MouseButton value turned into a physical button (0 left .. 4 X2, whose event flags the
// input layer's ButtonInputFlags gives) and the virtual key whose state says whether it is held.
// Primary and Secondary follow the user's swapped-buttons setting, read at each call; Left and Right
// always mean those buttons.
// Pure functions (the failure reads the string table): safe on any thread.
#include <cstdint>
#include <optional>

#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

struct ResolvedMouseButton {
    std::uint32_t button = 0;  // 0 left, 1 right, 2 middle, 3 X1, 4 X2
    int virtualKey = 0;        // VK_LBUTTON .. VK_XBUTTON2

    bool operator==(const ResolvedMouseButton&) const = default;
};

// Left 0, Right 1, Middle 2, X1 3, X2 4, Primary 5, Secondary 6; nothing for any other value.
std::optional<ResolvedMouseButton> ResolveMouseButton(std::int64_t button, bool buttonsSwapped) noexcept;

// Fails the result with "button must be MouseButton.Primary, ..."; returns false.
bool FailBadMouseButton(BuiltinResult& result);

// A 64-bit sum brought back into the 32-bit coordinate range: what does not fit stops at its edge.
std::int32_t SaturateToInt32(std::int64_t value) noexcept;

}  // namespace vn::scripting
