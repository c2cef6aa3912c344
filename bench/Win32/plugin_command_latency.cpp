// How long a script command takes through the plugin supervisor: 2,000 commands, one after the other,
// each timed from SendPluginCommand (the path PluginSendMessage takes) until its reply is back, with the
// test plugin answering at the other end of a real channel; prints the 50th and 99th percentile. Runs
// under Wine: scripts/wine-run.sh build/windows/bin/vn_bench_plugin_commands.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "PeerBenchFiles.h"
#include "Base/Win32/WideText.h"
#include "PluginSupervisorBench.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Plugins/Win32/Win32PluginLauncher.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommands = 2000;

}  // namespace

int wmain() {
    using namespace vn::app;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring peer = std::wstring(temp) + L"VantrelCommandPeer.exe";
    if (!::CopyFileW((vn::bench::ProgramFolder() + L"\\VantrelPluginPeer.exe").c_str(), peer.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy the test plugin\n");
        return 1;
    }
    const std::u16string channel = u"VantrelCommands." + vn::base::ToUtf16(std::to_wstring(::GetCurrentProcessId()));
    // Logging every command would time the plugin's disk, not the path.
    if (!vn::bench::WriteText(std::wstring(temp) + L"VantrelCommandPeer.steer",
                   "channel=" + vn::base::Utf16ToUtf8(channel) + "\nlog=NUL\nhandshake=1,2,0x8\n")) {
        std::fprintf(stderr, "cannot write the steering file\n");
        return 1;
    }
    vn::config::PluginRegistration registration;
    registration.id = "0e9d8c7b-6a5f-4e3d-9c2b-1a0f9e8d7c6b";
    registration.display_name = u"Peer";
    registration.exe_path = vn::base::ToUtf16(peer);
    registration.channel_name = channel;
    vn::bench::QuietHost host(std::vector<vn::config::PluginRegistration>{registration});
    Win32PluginLauncher launcher([] { return false; });
    SteadyPluginClock clock;
    PluginProcessSupervisor supervisor(host, launcher, clock, PluginProcessSupervisor::WatchdogThread::None);
    supervisor.StartRegisteredPlugins({});
    if (supervisor.Plugins().empty() || !supervisor.Plugins().front()->connected.load()) {
        std::fprintf(stderr, "the plugin did not connect\n");
        return 1;
    }
    std::vector<double> roundTripsMs;
    int unanswered = 0;
    for (int i = 0; i < kCommands; ++i) {
        const std::string message = "status " + std::to_string(i);
        const auto sent = Clock::now();
        const PluginCommandResult result = supervisor.SendPluginCommand(u"Peer", message, 1000);
        const auto answered = Clock::now();
        if (!result.completed || result.reply != "reply: " + message) {
            ++unanswered;
            continue;
        }
        roundTripsMs.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
    }
    supervisor.Shutdown();
    ::DeleteFileW(peer.c_str());
    if (roundTripsMs.empty()) return 1;
    std::sort(roundTripsMs.begin(), roundTripsMs.end());
    auto at = [&](double share) { return roundTripsMs[static_cast<std::size_t>(share * (roundTripsMs.size() - 1))]; };
    std::printf("PluginSendMessage round trip, %zu of %d: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", roundTripsMs.size(),
                kCommands, at(0.50), at(0.99), roundTripsMs.back());
    if (unanswered > 0) std::printf("%d commands unanswered\n", unanswered);
    return 0;
}
