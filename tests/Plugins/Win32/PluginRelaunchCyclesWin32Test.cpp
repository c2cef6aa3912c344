// A plugin that dies again and again, as a crashing one would, under the real supervisor, launcher and
// channel: each death is noticed by the watchdog and each relaunch connects anew, cycle after cycle, and
// the cycles leave nothing of theirs behind in this process (handles, threads). The watchdog's rounds are
// run by the case, and its clock skips the wait before a relaunch, so a cycle costs one process start.
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Plugins/Win32/PluginSupervisorRig.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;

// The steady clock, plus whatever the case skipped.
class SkippingClock final : public IPluginClock {
public:
    PluginClockPoint Now() override { return std::chrono::steady_clock::now() + Skipped(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    void Skip(std::chrono::milliseconds duration) { skipped_ += duration.count(); }

private:
    std::chrono::milliseconds Skipped() const { return std::chrono::milliseconds(skipped_.load()); }
    std::atomic<std::int64_t> skipped_{0};
};

// The value a new handle gets: the lowest free slot, so handles left open push it up. (Wine's
// GetProcessHandleCount answers 0.)
std::uintptr_t NextHandleValue() {
    const HANDLE probe = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const auto value = reinterpret_cast<std::uintptr_t>(probe);
    if (probe) ::CloseHandle(probe);
    return value;
}

DWORD ThreadCount() {
    base::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot || snapshot.Get() == INVALID_HANDLE_VALUE) return 0;
    DWORD count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry))
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId() ? 1 : 0;
    return count;
}

class PluginRelaunchCyclesWin32 : public rig::SupervisorRig {
protected:
    SkippingClock skippingClock_;
};

// Two hundred cycles, about half a minute here; VN_PLUGIN_CYCLES asks for more (a long probe by hand).
int Cycles() {
    const char* text = std::getenv("VN_PLUGIN_CYCLES");
    const long cycles = text ? std::strtol(text, nullptr, 10) : 0;
    return cycles > 0 && cycles <= 100000 ? static_cast<int>(cycles) : 200;
}

TEST_F(PluginRelaunchCyclesWin32, AKilledPluginIsRelaunchedEveryTimeAndTheCyclesLeaveNothingBehind) {
    const int cycles = Cycles();
    constexpr int kWarmUp = 10;  // the first cycles make what lasts (the launcher's job, the system's caches)
    const std::string id = "5c6d7e8f-9a0b-4c1d-8e2f-3a4b5c6d7e8f";
    const std::string channel = rig::UniqueChannelName("Cycles");
    testing::PluginPeerCopy peer = Peer(L"Cycles", "channel=" + channel + "\nhandshake=1,2,0x80\n");
    config::Settings settings;
    settings.plugins = {Registration(id, u"Cycles", channel)};
    host_.Publish(settings);
    supervisor_ = std::make_unique<PluginProcessSupervisor>(host_, launcher_, skippingClock_,
                                                            PluginProcessSupervisor::WatchdogThread::None);
    supervisor_->StartRegisteredPlugins({});
    ASSERT_TRUE(Running(id));

    std::uintptr_t handles = 0;
    DWORD threads = 0;
    int retried = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(peer.Kill());
        supervisor_->RunWatchdogRound({});  // sees the death
        ASSERT_FALSE(Running(id));
        skippingClock_.Skip(PluginProcessSupervisor::kRelaunchAfterDeath);
        supervisor_->RunWatchdogRound({});  // relaunches
        // Now and then Wine cannot start a process at all ("failed to map the shared user data"): the
        // supervisor tries again after its first delay, as after any failed start.
        if (!Running(id)) {
            ++retried;
            skippingClock_.Skip(PluginProcessSupervisor::kFirstRetryDelay);
            supervisor_->RunWatchdogRound({});
        }
        ASSERT_TRUE(Running(id));
        host_.RunPosted();
        if (cycle == kWarmUp) {
            handles = NextHandleValue();
            threads = ThreadCount();
        }
        if (cycle % 100 == 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            std::printf("cycle %d: %lld ms, next handle 0x%llx, %lu threads, %d starts tried again\n", cycle,
                        static_cast<long long>(elapsed.count()), static_cast<unsigned long long>(NextHandleValue()),
                        static_cast<unsigned long>(ThreadCount()), retried);
            std::fflush(stdout);
        }
    }
    EXPECT_GE(peer.Launches().size(), static_cast<std::size_t>(cycles + 1));
    EXPECT_LE(peer.Launches().size(), static_cast<std::size_t>(cycles + 1 + retried));
    EXPECT_LE(retried, cycles / 100 + 1) << "starts tried again";
    // A few of the system's own come and go; one per cycle would be hundreds of slots (4 apart).
    EXPECT_LE(NextHandleValue(), handles + 4 * 20) << "the next handle after the warm-up: " << handles;
    EXPECT_LE(ThreadCount(), threads + 2) << "threads after the warm-up: " << threads;
}

}  // namespace
}  // namespace vn::app
