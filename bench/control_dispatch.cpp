// The control channel's cost per request on the server thread, for the configuration window's most
// frequent requests: the request copied out of the shared region between its sequence reads, checked,
// dispatched and its reply published (aim: under 5 µs each).
//   - ControlHello: the hello, answered at once.
//   - ControlConfigLocation: request 74, which reads the paths and asks whether the file is protected.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "ConfigWindow/ControlDispatch.h"
#include "ConfigWindow/ControlRequestFraming.h"

namespace {

using namespace vn::app::control;

// Answers as the program would, without touching the disk.
class BenchHost final : public IConfigChannelHost {
public:
    bool InvokeOnMainThread(const std::function<void()>& call) override {
        call();
        return true;
    }
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    std::string ActiveGestureProfile() override { return {}; }
    bool SwitchGestureProfile(const std::string&) override { return false; }
    MacroRecordingStatus MacroRecording() override { return {}; }
    void StartMacroRecording() override {}
    std::uint8_t StopAndSaveMacroRecording(std::u16string&) override { return 3; }
    bool ReloadConfiguration() override { return false; }
    std::uint32_t RegisteredPluginCount() override { return 0; }
    std::vector<FailedHotkey> FailedHotkeys() override { return {}; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Users\\someone\\AppData\\Roaming\\Vantrel\\config.toml"; }
    std::u16string LocalConfigPath() override { return EffectiveConfigPath(); }
    bool IsProtectedFile(std::u16string_view) override { return false; }
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    std::u16string RecordingsFolder() override { return u"C:\\Users\\someone\\AppData\\Roaming\\Vantrel\\Recordings"; }
    void SetTrainingMode(bool on) override { training_ = on; }
    bool TrainingModeOn() override { return training_; }
    vn::input::TrainingStroke LastTrainingStroke() override { return {3, {{1, 2}, {40, 50}, {90, 10}}}; }

private:
    bool training_ = false;
    std::shared_ptr<const vn::config::Settings> settings_ = std::make_shared<vn::config::Settings>();
};

constexpr SessionToken kToken{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Writes a request into the region as the client does.
void Publish(std::span<std::uint8_t> region, std::uint16_t type, std::span<const std::uint8_t> payload, std::uint32_t sequence) {
    std::vector<std::uint8_t> message;
    AppendControlHeader(message, {static_cast<std::uint32_t>(payload.size()), type, 1, kToken, sequence});
    message.insert(message.end(), payload.begin(), payload.end());
    const auto length = static_cast<std::uint16_t>(message.size());
    region[0] = static_cast<std::uint8_t>(length);
    region[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(region.data() + 2, message.data(), message.size());
}

void RunRequests(benchmark::State& state, std::uint16_t type, std::vector<std::uint8_t> payload) {
    std::vector<std::uint8_t> request(kRegionSize);
    std::vector<std::uint8_t> response(kRegionSize);
    BenchHost host;
    ControlSessionState session;
    const auto token = [] { return std::optional<SessionToken>(kToken); };
    const ControlDispatcher dispatch = [&host](const ControlRequest& r, ControlSessionState& s, std::vector<std::uint8_t>& reply,
                                               std::uint16_t& replyType) { DispatchOneMessage(r, s, {.host = &host}, reply, replyType); };
    std::uint32_t sequence = 0;
    for (auto _ : state) {
        Publish(request, type, payload, ++sequence);
        const ControlRequestOutcome outcome = HandleOneControlRequest(request, response, token, session, dispatch);
        if (outcome != ControlRequestOutcome::Replied) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(response.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ControlHello(benchmark::State& state) { RunRequests(state, 1, {1, 0, 5, 0}); }
BENCHMARK(BM_ControlHello);

void BM_ControlConfigLocation(benchmark::State& state) { RunRequests(state, 74, {}); }
BENCHMARK(BM_ControlConfigLocation);

}  // namespace
