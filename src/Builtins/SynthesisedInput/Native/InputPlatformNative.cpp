// The native build has no desktop: no key is down, no window exists and no locale is known, so every
// query answers its neutral result.
#include <chrono>
#include <thread>

#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace vn::scripting {
namespace {

// Stateless, so one instance can serve every run thread without a lock. Setters answer false, so a
// caller is told that nothing was changed.
class NativeInputPlatform final : public IInputPlatform {
public:
    // Really waits, unlike the other members' fixed answers, so paced or polling code keeps its
    // timing here too.
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    std::uint64_t TickCount() override {
        using namespace std::chrono;
        // Counts from the steady clock's own epoch, so only differences between two calls mean
        // anything; a change of the wall clock doesn't disturb them.
        return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    // Zero has the top bit clear, so HeldShift::Read finds neither Shift key held.
    std::int16_t AsyncKeyState(int) override { return 0; }
    std::int16_t KeyState(int) override { return 0; }
    bool ButtonsSwapped() override { return false; }
    std::optional<input::ScreenPoint> CursorPosition() override { return std::nullopt; }
    bool SetCursorPosition(input::ScreenPoint) override { return false; }
    bool ClipCursor(const std::optional<input::ScreenRect>&) override { return false; }
    std::int64_t CursorShape() override { return 0; }
    std::optional<int> MouseSpeed() override { return std::nullopt; }
    bool SetMouseSpeed(int, bool) override { return false; }
    bool IsWindow(WindowHandle) override { return false; }
    std::optional<app::ClientOrigin> ClientOriginWithDpi(WindowHandle) override { return std::nullopt; }
    WindowHandle LastFocusWindow() override { return WindowHandle::Null; }
    WindowHandle ForegroundRootWindow() override { return WindowHandle::Null; }
    bool SendAppCommand(WindowHandle, std::uint32_t) override { return false; }
    std::uintptr_t ForegroundKeyboardLayout() override { return 0; }
    std::optional<std::uintptr_t> WindowKeyboardLayout(WindowHandle) override { return std::nullopt; }
    // The value for "no key types it"; 0 would read as key 0 with no shift state.
    std::uint16_t KeyScan(char16_t, std::uintptr_t) override { return 0xFFFF; }
    std::vector<std::uintptr_t> InstalledKeyboardLayouts() override { return {}; }
    bool PostLayoutRequest(WindowHandle, std::uintptr_t) override { return false; }
    std::uint32_t LocaleNameToLcid(std::u16string_view) override { return 0; }
    std::u16string LcidToLocaleName(std::uint16_t) override { return {}; }
};

}  // namespace

IInputPlatform& PlatformInputPlatform() {
    // Built on the first call, even when threads race for it, and kept until the process ends, so
    // the reference may be held.
    static NativeInputPlatform platform;
    return platform;
}

}  // namespace vn::scripting
