#include <condition_variable>
#include <mutex>

#include "Builtins/Multimedia/MciPlatform.h"

namespace vn::scripting {
namespace {

// An auto-reset event from a mutex and a condition variable; natively a thread has no message queue.
class NativeWakeEvent final : public IWakeEvent {
public:
    void Signal() override {
        {
            const std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        condition_.notify_one();
    }
    void WaitWithMessages() override {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

// No MCI natively: every command is refused as on a machine without the device.
class NativeMciPlatform final : public IMciPlatform {
public:
    std::unique_ptr<IWakeEvent> CreateWakeEvent() override { return std::make_unique<NativeWakeEvent>(); }
    std::thread StartThread(std::function<void()> body) override { return StartThreadOrNothing(std::move(body)); }
    std::unique_ptr<IComApartment> EnterApartment() override { return EnterPlatformApartment(); }
    void DispatchWaitingMessages() override {}
    std::uint32_t SendString(std::u16string_view) override { return kMciCannotLoadDriver; }
};

}  // namespace

IMciPlatform& PlatformMciPlatform() {
    static NativeMciPlatform platform;
    return platform;
}

}  // namespace vn::scripting
