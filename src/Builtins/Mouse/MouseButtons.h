#pragma once
// A script's MouseButton value turned into what the system needs: the down and up event flags, the
// X-button number for mouseData and the virtual key whose state says whether the button is held.
// Primary and Secondary follow the user's swapped-buttons setting, read at each call.
// Pure functions (the failure reads the string table): safe on any thread.
#include <cstdint>
#include <optional>

#include "Scripting/BuiltinResult.h"

namespace vn::scripting {

struct MouseButtonEvents {
    std::uint32_t downFlag = 0;
    std::uint32_t upFlag = 0;
    std::uint32_t mouseData = 0;
    int virtualKey = 0;

    bool operator==(const MouseButtonEvents&) const = default;
};

// Left 0, Right 1, Middle 2, X1 3, X2 4, Primary 5, Secondary 6; nothing for any other value.
std::optional<MouseButtonEvents> ResolveMouseButton(std::int64_t button, bool buttonsSwapped) noexcept;

// Fails the result with "button must be MouseButton.Primary, ..."; returns false.
bool FailBadMouseButton(BuiltinResult& result);

// A 64-bit sum brought back into the 32-bit coordinate range: what does not fit stops at its edge.
std::int32_t SaturateToInt32(std::int64_t value) noexcept;

}  // namespace vn::scripting
