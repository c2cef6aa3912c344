/*
 * Stands in for the serial port system on a build without device access: the port list is empty
 * and each open fails, so the only live part is the wait that a reader thread blocks in until
 * PostQuit ends it.
 */
#include "Scripting/Serial/SerialPortSystem.h"

#include <condition_variable>
#include <mutex>

namespace vn::scripting {
namespace {

// The native build reaches no serial device: no port is listed and none opens.
class NoSerialPortSystem final : public ISerialPortSystem {
public:
    std::vector<std::u16string> ListPortNames() override { return {}; }
    bool StartQueue() override { return true; }
    std::unique_ptr<ISerialDevice> Open(std::u16string_view, const SerialPortSettings&, std::uint64_t) override {
        return nullptr;
    }
    SerialCompletion WaitForCompletion() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quit_; });
        // Clearing the flag makes one PostQuit end one wait; a quit posted before the wait starts
        // is kept and ends it at once.
        quit_ = false;
        return SerialCompletion{};
    }
    void PostQuit() override {
        std::lock_guard lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    void CloseQueue() override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
};

}  // namespace

std::unique_ptr<ISerialPortSystem> CreateSerialPortSystem() { return std::make_unique<NoSerialPortSystem>(); }

}  // namespace vn::scripting
