#pragma once
// Serial ports made of memory for the service tests: the test says which ports exist, feeds bytes to a
// port (completing its armed read, as a device sending them would), fails a port (as an unplugged
// device does), and reads what was written. Every open is recorded with its settings, as the raising of
// DTR and RTS that comes with each open on a real port. Cancelled reads come back with 995, like the
// system's; a test can hold them back to see what waits for them.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Scripting/Serial/NaturalPortOrder.h"
#include "Scripting/Serial/SerialPortSystem.h"

namespace vn::scripting::testing {

class FakeSerialPortSystem;

struct FakePortState {
    bool present = true;
    std::vector<SerialPortSettings> attempts;  // every open asked for
    std::vector<SerialPortSettings> opens;     // one per successful open
    std::string unread;                     // bytes sent while no read was armed
    std::string written;
    bool writesFail = false;
    bool writesBlock = false;               // a write waits until stopped (then fails)
    int openDevices = 0;
};

class FakeSerialDevice final : public ISerialDevice {
public:
    FakeSerialDevice(FakeSerialPortSystem& system, std::u16string key, std::uint64_t id)
        : system_(system), key_(std::move(key)), id_(id) {}
    ~FakeSerialDevice() override;
    bool StartRead(std::uint32_t& error) override;
    std::span<const std::byte> ReadBytes(std::size_t count) const override {
        return std::as_bytes(std::span(buffer_, std::min(count, kReadBytes)));
    }
    bool IsReadOperation(const void* operation) const override { return operation == &buffer_; }
    void CancelRead() override;
    std::unique_ptr<ISerialWriter> MakeWriter() override;

private:
    friend class FakeSerialPortSystem;
    FakeSerialPortSystem& system_;
    std::u16string key_;
    std::uint64_t id_;
    bool armed_ = false;
    char buffer_[kReadBytes]{};
};

class FakeSerialPortSystem final : public ISerialPortSystem {
public:
    void AddPort(std::u16string name) {
        std::lock_guard lock(mutex_);
        names_.push_back(name);
        ports_[FoldPortName(name)].present = true;
    }
    // Bytes the device sends: they complete the armed read (up to 512 at a time) or wait for the next.
    void Send(std::u16string_view port, std::string_view bytes) {
        std::lock_guard lock(mutex_);
        FakePortState& state = ports_[FoldPortName(port)];
        state.unread.append(bytes);
        if (FakeSerialDevice* device = Armed(FoldPortName(port))) Complete(*device, 0);
    }
    // The device stops answering: its armed read fails with the error.
    void Fail(std::u16string_view port, std::uint32_t error) {
        std::lock_guard lock(mutex_);
        ports_[FoldPortName(port)].present = false;
        if (FakeSerialDevice* device = Armed(FoldPortName(port))) {
            device->armed_ = false;
            queue_.push_back({device->id_, &device->buffer_, 0, error});
            changed_.notify_all();
        }
    }
    // A completion on the port's key that is not its read (a write's, say): the reader must drop it.
    void PostStray(std::u16string_view port) {
        std::lock_guard lock(mutex_);
        if (FakeSerialDevice* device = Armed(FoldPortName(port))) {
            queue_.push_back({device->id_, &stray_, 5, 0});
            changed_.notify_all();
        }
    }
    // Cancelled reads are kept from the reader until the release.
    void HoldCancellations(bool hold) {
        std::lock_guard lock(mutex_);
        holdCancellations_ = hold;
        if (!hold) {
            for (const SerialCompletion& c : heldCancellations_) queue_.push_back(c);
            heldCancellations_.clear();
        }
        changed_.notify_all();
    }
    FakePortState State(std::u16string_view port) {
        std::lock_guard lock(mutex_);
        return ports_[FoldPortName(port)];
    }
    void SetWrites(std::u16string_view port, bool fail, bool block) {
        std::lock_guard lock(mutex_);
        ports_[FoldPortName(port)].writesFail = fail;
        ports_[FoldPortName(port)].writesBlock = block;
        changed_.notify_all();
    }
    // Frees the devices the service kept for good at its shutdown (their reads never came back).
    void FreeKeptDevices() {
        std::vector<FakeSerialDevice*> kept;
        {
            std::lock_guard lock(mutex_);
            kept = devices_;
        }
        for (FakeSerialDevice* device : kept) delete device;
    }
    bool ArmedNow(std::u16string_view port) {
        std::lock_guard lock(mutex_);
        return Armed(FoldPortName(port)) != nullptr;
    }

    std::vector<std::u16string> ListPortNames() override {
        std::lock_guard lock(mutex_);
        return names_;
    }
    bool StartQueue() override { return true; }
    std::unique_ptr<ISerialDevice> Open(std::u16string_view name, const SerialPortSettings& settings,
                                        std::uint64_t key) override {
        std::lock_guard lock(mutex_);
        const std::u16string folded = FoldPortName(name);
        auto found = ports_.find(folded);
        if (found != ports_.end()) found->second.attempts.push_back(settings);
        if (found == ports_.end() || !found->second.present || found->second.openDevices > 0) return nullptr;
        if (settings.dataBits < 5 || settings.dataBits > 8 || settings.baudRate == 0) return nullptr;
        found->second.opens.push_back(settings);
        found->second.unread.clear();  // what came before the open is purged
        ++found->second.openDevices;
        auto device = std::make_unique<FakeSerialDevice>(*this, folded, key);
        devices_.push_back(device.get());
        return device;
    }
    SerialCompletion WaitForCompletion() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty(); });
        SerialCompletion next = queue_.front();
        queue_.pop_front();
        return next;
    }
    void PostQuit() override {
        std::lock_guard lock(mutex_);
        queue_.push_back({});
        changed_.notify_all();
    }
    void CloseQueue() override {}

private:
    friend class FakeSerialDevice;
    friend class FakeSerialWriter;

    FakeSerialDevice* Armed(const std::u16string& key) {
        for (FakeSerialDevice* device : devices_)
            if (device->key_ == key && device->armed_) return device;
        return nullptr;
    }
    // With mutex_ held.
    void Complete(FakeSerialDevice& device, std::uint32_t error) {
        FakePortState& state = ports_[device.key_];
        const std::size_t count = std::min(state.unread.size(), ISerialDevice::kReadBytes);
        std::memcpy(device.buffer_, state.unread.data(), count);
        state.unread.erase(0, count);
        device.armed_ = false;
        queue_.push_back({device.id_, &device.buffer_, static_cast<std::uint32_t>(count), error});
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> names_;
    std::map<std::u16string, FakePortState> ports_;
    std::vector<FakeSerialDevice*> devices_;
    std::deque<SerialCompletion> queue_;
    bool holdCancellations_ = false;
    std::vector<SerialCompletion> heldCancellations_;
    int stray_ = 0;
};

class FakeSerialWriter final : public ISerialWriter {
public:
    FakeSerialWriter(FakeSerialPortSystem& system, std::u16string key) : system_(system), key_(std::move(key)) {}
    bool Write(std::span<const std::byte> bytes, std::stop_token stopToken) override {
        std::unique_lock lock(system_.mutex_);
        FakePortState& state = system_.ports_[key_];
        while (state.writesBlock && !stopToken.stop_requested())
            system_.changed_.wait_for(lock, std::chrono::milliseconds(10));
        if (state.writesBlock || state.writesFail) return false;
        state.written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }

private:
    FakeSerialPortSystem& system_;
    std::u16string key_;
};

inline FakeSerialDevice::~FakeSerialDevice() {
    std::lock_guard lock(system_.mutex_);
    --system_.ports_[key_].openDevices;
    std::erase(system_.devices_, this);
}

inline bool FakeSerialDevice::StartRead(std::uint32_t& error) {
    std::lock_guard lock(system_.mutex_);
    FakePortState& state = system_.ports_[key_];
    if (!state.present) {
        error = 1167;  // ERROR_DEVICE_NOT_CONNECTED
        return false;
    }
    armed_ = true;
    if (!state.unread.empty()) system_.Complete(*this, 0);
    return true;
}

inline void FakeSerialDevice::CancelRead() {
    std::lock_guard lock(system_.mutex_);
    if (!armed_) return;
    armed_ = false;
    const SerialCompletion cancelled{id_, &buffer_, 0, 995};
    if (system_.holdCancellations_) {
        system_.heldCancellations_.push_back(cancelled);
    } else {
        system_.queue_.push_back(cancelled);
        system_.changed_.notify_all();
    }
}

inline std::unique_ptr<ISerialWriter> FakeSerialDevice::MakeWriter() {
    return std::make_unique<FakeSerialWriter>(system_, key_);
}

}  // namespace vn::scripting::testing
