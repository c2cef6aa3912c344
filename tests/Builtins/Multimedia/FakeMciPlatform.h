#pragma once
// An MCI platform for tests: a real thread and a condition-variable event, MCI commands recorded in
// order, an open that fails for paths holding "missing", and a gate that can hold the worker inside
// any command until the test lets it go.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Builtins/Multimedia/MciPlatform.h"

namespace vn::scripting::testing {

class FakeMciPlatform final : public IMciPlatform {
public:
    bool failEvent = false;
    bool failThread = false;

    ~FakeMciPlatform() override { Release(); }

    std::unique_ptr<IWakeEvent> CreateWakeEvent() override {
        ++eventsMade;
        if (failEvent) return nullptr;
        return std::make_unique<Event>();
    }
    std::thread StartThread(std::function<void()> body) override {
        if (failThread) return std::thread();
        ++threadsStarted;
        return StartThreadOrNothing(std::move(body));
    }
    std::unique_ptr<IComApartment> EnterApartment() override { return std::make_unique<Apartment>(*this); }
    void DispatchWaitingMessages() override {}
    std::uint32_t SendString(std::u16string_view command) override {
        std::unique_lock lock(mutex_);
        commands_.emplace_back(command);
        changed_.notify_all();
        if (holding_) changed_.wait(lock, [this] { return !holding_; });
        return command.find(u"missing") != std::u16string_view::npos ? 275u : 0u;  // MCIERR_FILE_NOT_FOUND
    }

    // Every later command waits inside SendString until Release.
    void Hold() {
        const std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    std::vector<std::u16string> Commands() const {
        const std::lock_guard lock(mutex_);
        return commands_;
    }
    // True once at least count commands were sent (false after the limit).
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return commands_.size() >= count; });
    }
    // True once every worker thread that entered COM has left it (its last act before it ends).
    bool WaitForWorkersEnded(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (apartmentsOpen.load() != 0) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::atomic<int> eventsMade{0};
    std::atomic<int> threadsStarted{0};
    std::atomic<int> apartmentsOpen{0};

private:
    class Event final : public IWakeEvent {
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

    class Apartment final : public IComApartment {
    public:
        explicit Apartment(FakeMciPlatform& platform) : platform_(platform) { ++platform_.apartmentsOpen; }
        ~Apartment() override { --platform_.apartmentsOpen; }
        HResult InitResult() const override { return kHrOk; }

    private:
        FakeMciPlatform& platform_;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> commands_;
    bool holding_ = false;
};

}  // namespace vn::scripting::testing
