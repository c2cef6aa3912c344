/*
 * Answers key-state queries from the live system state through one shared, stateless object.
 */
#include <windows.h>

#include "Input/Injection/ModifierWaits.h"

namespace vn::input {
namespace {

class AsyncKeyState final : public IKeyStateSource {
public:
    bool IsKeyDown(std::uint32_t virtualKey) const override {
        // Bit 0x8000 means down now; codes from 256 up read as up.
        return virtualKey < 256 && (::GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
    }
};

}  // namespace

const IKeyStateSource& PlatformKeyStateSource() noexcept {
    static const AsyncKeyState source;
    return source;
}

}  // namespace vn::input
