#pragma once
// What the MP3 worker needs of the system: its wake event, a thread, a COM apartment, the thread's
// message pump and MCI's string commands. The MCI device keeps windows of its own on the thread that
// opened it, so that thread must stay alive and pump while a sound plays. Windows answers with the real
// calls (Win32/MciPlatformWin32.cpp); natively the event and thread are real and MCI refuses every
// command as a machine without a sound device does. Tests give a worker their own platform.
// Thread: any; a wake event is signalled from any thread and waited on by the worker only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "Builtins/Multimedia/AudioSystem.h"

namespace vn::scripting {

// MCIERR_CANNOT_LOAD_DRIVER: what the native stand-in answers to every command.
inline constexpr std::uint32_t kMciCannotLoadDriver = 256 + 10;

// An auto-reset event, not signalled at first.
class IWakeEvent {
public:
    virtual ~IWakeEvent() = default;
    virtual void Signal() = 0;
    // Returns once the event is signalled (resetting it) or the calling thread has input or a posted
    // message waiting, also one that was already there.
    virtual void WaitWithMessages() = 0;
};

class IMciPlatform {
public:
    virtual ~IMciPlatform() = default;
    // Null when the system cannot make one.
    virtual std::unique_ptr<IWakeEvent> CreateWakeEvent() = 0;
    // A running thread, or a thread that is not joinable when none could be started; never throws.
    virtual std::thread StartThread(std::function<void()> body) = 0;
    // COM for the calling thread as a single-threaded apartment, left when the object goes.
    virtual std::unique_ptr<IComApartment> EnterApartment() = 0;
    // Removes, translates and dispatches every message waiting for the calling thread.
    virtual void DispatchWaitingMessages() = 0;
    // mciSendStringW without a return buffer or callback window; 0 for success, else MCI's error.
    virtual std::uint32_t SendString(std::u16string_view command) = 0;
};

// std::thread that answers a thread that is not joinable instead of throwing when none can start.
std::thread StartThreadOrNothing(std::function<void()> body) noexcept;

IMciPlatform& PlatformMciPlatform();

}  // namespace vn::scripting
