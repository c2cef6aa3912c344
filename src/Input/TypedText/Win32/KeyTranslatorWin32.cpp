#include <windows.h>

#include <array>

#include "Input/TypedText/TypedTextTracker.h"

namespace vn::input {
namespace {

// ToUnicodeEx with flag 4 (leave the keyboard state alone, so a dead key still combines in the
// application) and a key state holding only Shift, the Caps Lock toggle and the key itself.
class Win32KeyTranslator final : public IKeyTranslator {
public:
    int Translate(std::uint32_t virtualKey, std::uint32_t scanCode, bool shift,
                  std::span<char16_t, 8> units) const override {
        std::array<BYTE, 256> state{};
        if (shift) state[VK_SHIFT] = 0x80;
        state[VK_CAPITAL] = static_cast<BYTE>(::GetKeyState(VK_CAPITAL) & 0x01);
        state[virtualKey & 0xFF] = 0x80;
        HKL layout = nullptr;
        if (HWND foreground = ::GetForegroundWindow())
            layout = ::GetKeyboardLayout(::GetWindowThreadProcessId(foreground, nullptr));
        if (!layout) layout = ::GetKeyboardLayout(0);
        wchar_t buffer[8] = {};
        const int count = ::ToUnicodeEx(virtualKey, scanCode, state.data(), buffer, 8, 4, layout);
        for (int i = 0; i < count && i < 8; ++i) units[static_cast<std::size_t>(i)] = static_cast<char16_t>(buffer[i]);
        return count;
    }
};

}  // namespace

const IKeyTranslator& PlatformKeyTranslator() {
    static const Win32KeyTranslator translator;
    return translator;
}

}  // namespace vn::input
