// How long a message takes from the program's Send to the plugin and back, with the test plugin at the
// other end of a real channel: 2,000 pings at 1,000 a second, each timed from SendRaw until its Pong
// reaches the handler, then 2,000 trail points as a drag sends them (built as the forwarder builds them,
// queued under the Trail gate), each echoed by the plugin; prints the 50th and 99th percentile of both
// round trips (a message's one way is below that). Runs under Wine:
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
#include "Base/Win32/WideText.h"
#include "Plugins/Presentation/PresentationMessages.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Win32/MmfPresentationChannel.h"
#include "Plugins/Win32/Win32PluginLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPings = 2000;
constexpr auto kInterval = std::chrono::microseconds(1000);

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
    ::CloseHandle(file);
    return ok;
}

}  // namespace

int wmain() {
    using namespace vn::app;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring peer = std::wstring(temp) + L"VantrelLatencyPeer.exe";
    if (!::CopyFileW((ProgramFolder() + L"\\VantrelPluginPeer.exe").c_str(), peer.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy the test plugin\n");
        return 1;
    }
    const std::u16string name = u"VantrelLatency." + vn::base::ToUtf16(std::to_wstring(::GetCurrentProcessId()));
    // Logging every message would time the plugin's disk, not the channel.
    if (!WriteText(std::wstring(temp) + L"VantrelLatencyPeer.steer",
                   "channel=" + vn::base::Utf16ToUtf8(name) + "\nlog=NUL\nhandshake=1,2,0x1\ntrail_echo=yes\n")) {
        std::fprintf(stderr, "cannot write the steering file\n");
        return 1;
    }
    std::atomic<std::uint32_t> lastPong{0};
    std::atomic<std::int64_t> pongAt{0};
    MmfPresentationChannel channel(false);
    channel.SetMessageHandler([&](std::uint8_t kind, std::span<const std::uint8_t> payload) {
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
    process->Terminate();
    (void)process->WaitForExit(std::chrono::seconds(2));
    ::DeleteFileW(peer.c_str());
    if (pings.empty() || points.empty()) return 1;
    const auto report = [](const char* what, const std::vector<double>& ms) {
        auto at = [&](double share) { return ms[static_cast<std::size_t>(share * (ms.size() - 1))]; };
        std::printf("%s round trip, %zu of %d at 1000/s: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", what, ms.size(),
                    kPings, at(0.50), at(0.99), ms.back());
    };
    report("plugin channel ping", pings);
    report("trail point to the plugin and back", points);
    return 0;
}
