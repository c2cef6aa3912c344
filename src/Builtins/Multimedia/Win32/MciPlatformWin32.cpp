#include <windows.h>
#include <mmsystem.h>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Multimedia/MciPlatform.h"

namespace vn::scripting {
namespace {

// QS_ALLINPUT with QS_TOUCH and QS_POINTER: every kind of input and posted message wakes the worker.
constexpr DWORD kWakeMask = 0x1CFF;

class Win32WakeEvent final : public IWakeEvent {
public:
    explicit Win32WakeEvent(base::UniqueHandle event) : event_(std::move(event)) {}
    void Signal() override { ::SetEvent(event_.Get()); }
    void WaitWithMessages() override {
        const HANDLE handles[] = {event_.Get()};
        // MWMO_INPUTAVAILABLE: input already in the queue counts, not only input that arrives later.
        ::MsgWaitForMultipleObjectsEx(1, handles, INFINITE, kWakeMask, MWMO_INPUTAVAILABLE);
    }

private:
    base::UniqueHandle event_;
};

// Holds no state, so a worker detached at exit can still reach it after static destruction began.
class Win32MciPlatform final : public IMciPlatform {
public:
    std::unique_ptr<IWakeEvent> CreateWakeEvent() override {
        base::UniqueHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!event) return nullptr;
        return std::make_unique<Win32WakeEvent>(std::move(event));
    }
    std::thread StartThread(std::function<void()> body) override { return StartThreadOrNothing(std::move(body)); }
    std::unique_ptr<IComApartment> EnterApartment() override { return EnterPlatformApartment(); }
    void DispatchWaitingMessages() override {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    std::uint32_t SendString(std::u16string_view command) override {
        return ::mciSendStringW(base::ToWide(command).c_str(), nullptr, 0, nullptr);
    }
};

}  // namespace

IMciPlatform& PlatformMciPlatform() {
    static Win32MciPlatform platform;
    return platform;
}

}  // namespace vn::scripting
