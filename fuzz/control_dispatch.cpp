// Every request the configuration window can send reaches the request table after the transport's
// checks: any type, any payload, under any negotiated version. The table must answer with the request's
// own reply type or not at all, and never read outside the payload. Input: u16 type, one byte for the
// negotiated version, one byte choosing whether the program answers (a host) or not (none), then the
// payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "ConfigWindow/ControlDispatch.h"

namespace {

using namespace vn::app::control;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The program's side without the program: fixed answers, nothing done.
class FuzzHost final : public IConfigChannelHost {
public:
    explicit FuzzHost(bool mainThreadAnswers) : answers_(mainThreadAnswers) {}
    bool InvokeOnMainThread(const std::function<void()>& call) override {
        if (answers_) call();
        return answers_;
    }
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    std::string ActiveGestureProfile() override { return "work"; }
    bool SwitchGestureProfile(const std::string& id) override { return id.size() % 2 == 0; }
    MacroRecordingStatus MacroRecording() override { return {false, true, false, 1234}; }
    void StartMacroRecording() override {}
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override {
        path = u"C:\\Recordings\\macro.toml";
        return 0;
    }
    bool ReloadConfiguration() override { return true; }
    std::uint32_t RegisteredPluginCount() override { return 2; }
    std::vector<FailedHotkey> FailedHotkeys() override { return {{0x4A, 5}, {0x1FF, 1}}; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Tools\\Vantrel\\config.toml"; }
    std::u16string LocalConfigPath() override { return u"C:\\Tools\\Vantrel\\config.toml"; }
    bool IsProtectedFile(std::u16string_view) override { return false; }
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    std::u16string RecordingsFolder() override { return u"C:\\Tools\\Vantrel\\Recordings"; }
    void SetTrainingMode(bool on) override { training_ = on; }
    bool TrainingModeOn() override { return training_; }
    vn::input::TrainingStroke LastTrainingStroke() override { return {3, {{1, 2}, {40, 50}, {90, 10}}}; }

private:
    bool training_ = false;
    bool answers_;
    std::shared_ptr<const vn::config::Settings> settings_ = std::make_shared<vn::config::Settings>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto type = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    ControlSessionState session;
    session.negotiatedVersion = data[2] & 3;
    const std::vector<std::uint8_t> payload(data + 4, data + size);  // exactly the payload: a read past it is caught
    FuzzHost host((data[3] & 2) != 0);
    ControlRequest request{payload, type, 1};
    std::vector<std::uint8_t> reply;
    std::uint16_t replyType = 0;
    DispatchOneMessage(request, session, {.host = (data[3] & 1) ? &host : nullptr}, reply, replyType);
    if (replyType != 0) Check(replyType == static_cast<std::uint16_t>(type + 1));
    return 0;
}
