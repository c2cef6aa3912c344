// How long a message takes from the program's Send to the plugin and back, with the test plugin at the
// other end of a real channel: 2,000 pings at 1,000 a second, each timed from SendRaw until its Pong
// reaches the handler, then 2,000 trail points as a drag sends them (built as the forwarder builds them,
// queued under the Trail gate), each echoed by the plugin, then 10,000 calls of a plugin builtin at 200 a
// second, each from the caller's Invoke through the writer, the plugin, the reader and the call's wake
// back to the caller; prints the 50th and 99th percentile of each round trip (a message's one way is
// below that). Runs under Wine:
// scripts/wine-run.sh build/windows/bin/vn_bench_plugin_latency.exe
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "PeerBenchFiles.h"
#include "Base/Win32/WideText.h"
#include "Plugins/Extension/PluginExtensionSession.h"
#include "Plugins/Presentation/PresentationMessages.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Win32/MmfPresentationChannel.h"
#include "Plugins/Win32/Win32PluginLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPings = 2000;
constexpr auto kInterval = std::chrono::microseconds(1000);
constexpr int kCalls = 10000;
constexpr auto kCallInterval = std::chrono::microseconds(5000);

}  // namespace

int wmain() {
    using namespace vn::app;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring peer = std::wstring(temp) + L"VantrelLatencyPeer.exe";
    if (!::CopyFileW((vn::bench::ProgramFolder() + L"\\VantrelPluginPeer.exe").c_str(), peer.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy the test plugin\n");
        return 1;
    }
    const std::u16string name = u"VantrelLatency." + vn::base::ToUtf16(std::to_wstring(::GetCurrentProcessId()));
    // Logging every message would time the plugin's disk, not the channel.
    if (!vn::bench::WriteText(std::wstring(temp) + L"VantrelLatencyPeer.steer",
                   "channel=" + vn::base::Utf16ToUtf8(name) + "\nlog=NUL\nhandshake=1,2,0x11\ntrail_echo=yes\n"
                       "prefix=Tp\nbuiltins=TpEcho:1:1:5:5\n")) {
        std::fprintf(stderr, "cannot write the steering file\n");
        return 1;
    }
    std::atomic<std::uint32_t> lastPong{0};
    std::atomic<std::int64_t> pongAt{0};
    MmfPresentationChannel channel(false);
    extension::PluginExtensionSession session;
    channel.SetMessageHandler([&](std::uint8_t kind, std::span<const std::uint8_t> payload) {
        if (kind == static_cast<std::uint8_t>(vn::presentation::PresentationMessageType::CallResult)) {
            session.OnCallResult(payload);
            return;
        }
        if (kind != 0x1F || payload.size() != 4) return;
        pongAt.store(Clock::now().time_since_epoch().count());
        lastPong.store(ReadU32(payload, 0));
    });
    if (!channel.Create(name)) {
        std::fprintf(stderr, "cannot create the channel: %lu\n", ::GetLastError());
        return 1;
    }
    Win32PluginLauncher launcher([] { return false; });
    std::unique_ptr<IPluginProcess> process = launcher.Start(vn::base::ToUtf16(peer), u"", PluginWindowShow::Hidden);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (channel.NegotiatedVersion() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!process || channel.NegotiatedVersion() == 0) {
        std::fprintf(stderr, "the plugin did not connect\n");
        return 1;
    }
    // One message at a time, timed from its send until its Pong reaches the handler.
    const auto time = [&](const auto& send) {
        std::vector<double> roundTripsMs;
        auto next = Clock::now();
        for (std::uint32_t sequence = 1; sequence <= kPings; ++sequence) {
            std::this_thread::sleep_until(next);
            next += kInterval;
            const auto sent = Clock::now();
            send(sequence);
            const auto giveUp = sent + std::chrono::seconds(1);
            while (lastPong.load() != sequence && Clock::now() < giveUp) std::this_thread::yield();
            if (lastPong.load() != sequence) continue;
            const Clock::time_point answered{Clock::duration(pongAt.load())};
            roundTripsMs.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
        }
        std::sort(roundTripsMs.begin(), roundTripsMs.end());
        return roundTripsMs;
    };
    const std::vector<double> pings = time([&](std::uint32_t sequence) { channel.SendRaw(BuildPingMessage(sequence)); });
    lastPong.store(0);
    const std::vector<double> points = time([&](std::uint32_t sequence) {
        channel.Send(vn::presentation::Bit(vn::presentation::Capability::Trail),
                     BuildTrailPointMessage(1, static_cast<std::int32_t>(sequence % 1280), 400, sequence));
    });
    // The builtin TpEcho, index 0 of the catalogue the plugin was told to offer.
    const std::uint32_t generation = session.InstallBuiltins(
        "Tp", "", {{"TpEcho", 1, 1, {vn::scripting::TypeCode::Any}, vn::scripting::TypeCode::Any}});
    const extension::PluginExtensionSession::Sender sender = [&](std::vector<std::uint8_t> message) {
        return SendExtensionMessage(channel, std::move(message));
    };
    std::vector<double> callsMs;
    int failedCalls = 0;
    auto nextCall = Clock::now();
    for (int call = 0; call < kCalls; ++call) {
        std::this_thread::sleep_until(nextCall);
        nextCall += kCallInterval;
        const vn::scripting::Value argument = vn::scripting::Value::Integer(call);
        const auto sent = Clock::now();
        const vn::scripting::BuiltinResult result =
            session.Invoke(generation, 0, {&argument, 1}, {}, std::chrono::milliseconds(1000), 16, sender, {});
        const auto answered = Clock::now();
        if (!result.ok || !(result.value == argument)) {
            ++failedCalls;
            continue;
        }
        callsMs.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
    }
    std::sort(callsMs.begin(), callsMs.end());
    process->Terminate();
    (void)process->WaitForExit(std::chrono::seconds(2));
    ::DeleteFileW(peer.c_str());
    if (pings.empty() || points.empty() || callsMs.empty()) return 1;
    const auto report = [](const char* what, const std::vector<double>& ms, int count, int perSecond) {
        auto at = [&](double share) { return ms[static_cast<std::size_t>(share * (ms.size() - 1))]; };
        std::printf("%s round trip, %zu of %d at %d/s: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what, ms.size(), count,
                    perSecond, at(0.50), at(0.99), ms.back());
    };
    report("plugin channel ping", pings, kPings, 1000);
    report("trail point to the plugin and back", points, kPings, 1000);
    report("plugin builtin call", callsMs, kCalls, 200);
    if (failedCalls > 0) std::printf("%d calls failed\n", failedCalls);
    return 0;
}
