#pragma once
// A test engine for runner tests: a plugin provider whose engine "test" does what its body says, so a
// run can succeed, fail, wait for its stop, or ignore it until the test lets it go. It also records the
// run thread ids it saw and the most runs it saw at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/PluginBuiltinProvider.h"
#include "Settings/Action.h"
#include "Support/Eventually.h"

namespace vn::scripting::testing {

using namespace std::chrono_literals;

//   "ok"      succeeds at once          "fail"   fails with the text "boom"
//   "stop"    waits for its stop token  "hold"   waits until Release(), ignoring its stop
class TestEngine final : public IPluginBuiltinProvider {
public:
    TestEngine() { SetPluginBuiltinProvider(this); }
    ~TestEngine() override {
        Release();
        SetPluginBuiltinProvider(nullptr);
    }

    PluginBuiltinLookup LookupBuiltin(std::string_view, PluginBuiltinRef&, std::string&) override {
        return PluginBuiltinLookup::NotFound;
    }
    BuiltinResult Invoke(const PluginBuiltinRef&, std::span<const Value>, ExecutionContext&) override { return {}; }
    bool HasEngine(std::string_view key) override { return key == "test"; }
    PluginBuiltinLookup RunEngineScript(std::string_view key, std::string_view body, std::optional<std::int32_t>,
                                        ExecutionContext& context, BuiltinResult& result, std::string&) override {
        if (key != "test") return PluginBuiltinLookup::NotFound;
        const int now = ++running_;
        for (int seen = most_.load(); now > seen && !most_.compare_exchange_weak(seen, now);) {
        }
        {
            std::lock_guard lock(mutex_);
            threadIds_.push_back(CurrentRunThreadId());
        }
        ++started_;
        if (body == "fail") result.FailWithText("boom");
        if (body == "stop") {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!context.stopToken.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            result.FailWithText("execution cancelled");
        }
        if (body == "hold") {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, 20s, [this] { return release_; });
        }
        --running_;
        ++finished_;
        return PluginBuiltinLookup::Found;
    }

    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    // Bounded wait until `count` runs have started.
    bool WaitStarted(int count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (started_.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        return started_.load() >= count;
    }
    int Started() const { return started_.load(); }
    int Finished() const { return finished_.load(); }
    std::vector<std::uint32_t> ThreadIds() {
        std::lock_guard lock(mutex_);
        return threadIds_;
    }

private:
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
    std::atomic<int> started_{0};
    std::atomic<int> finished_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::vector<std::uint32_t> threadIds_;
};

inline config::ActionBody EngineBody(std::string_view text) { return config::MakeActionBody("test", text); }

using vn::testing::Eventually;

}  // namespace vn::scripting::testing
