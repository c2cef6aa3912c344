#pragma once
// The real plugin supervisor with its watchdog thread, the Windows launcher and channels, and copies of
// the test plugin in a folder that stands for the program's. The host around it is the test's: the
// settings it publishes, a main thread whose posted calls run only when the test takes its turn (as the
// program's message loop would, later), and what the supervisor asked it to save.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Plugins/Win32/Win32PluginLauncher.h"
#include "Settings/Settings.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::app::rig {

class RecordingHost final : public IPluginSupervisorHost {
public:
    explicit RecordingHost(const std::wstring& programFolder)
        : programFolder_(base::ToUtf16(programFolder)), configPath_(programFolder_ + u"\\config.toml") {}

    void Publish(const config::Settings& settings) {
        auto copy = std::make_shared<const config::Settings>(settings);
        std::lock_guard lock(mutex_);
        settings_ = std::move(copy);
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    // Queued: the supervisor posts while it holds its list mutex, which the calls take again.
    bool PostToMainThread(std::function<void()> call) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(call));
        return true;
    }
    std::u16string ExecutableDirectory() override { return programFolder_; }
    std::u16string EffectiveConfigPath() override { return configPath_; }
    // At once, on the caller's thread: a main thread that answers in time.
    bool InvokeOnMainThread(std::function<void()> call, std::chrono::milliseconds) override {
        call();
        return true;
    }
    void SavePluginRegistrations(std::vector<config::PluginRegistration> registrations) override {
        std::lock_guard lock(mutex_);
        saved_.push_back(std::move(registrations));
    }
    // The change is applied at once: it may refer to what lives only during the call that makes it.
    void PostPluginEvent(std::string, std::string, std::vector<config::PluginEventValue>) override {}
    void UpdatePresentationSettings(const std::function<void(config::Settings&)>& change) override {
        config::Settings copy = *CurrentSettings();
        change(copy);
        Publish(copy);
        std::lock_guard lock(mutex_);
        presentationUpdates_.push_back(std::move(copy));
    }

    // The main thread's turn: everything posted so far, and what those calls post in turn.
    void RunPosted() {
        for (;;) {
            std::vector<std::function<void()>> calls;
            {
                std::lock_guard lock(mutex_);
                calls.swap(posted_);
            }
            if (calls.empty()) return;
            for (std::function<void()>& call : calls) call();
        }
    }
    std::vector<std::vector<config::PluginRegistration>> Saved() {
        std::lock_guard lock(mutex_);
        return saved_;
    }
    // The registrations of the last save; none before the first.
    std::optional<std::vector<config::PluginRegistration>> LastSaved() {
        std::lock_guard lock(mutex_);
        if (saved_.empty()) return std::nullopt;
        return saved_.back();
    }
    // The settings as each presentation change left them.
    std::vector<config::Settings> PresentationUpdates() {
        std::lock_guard lock(mutex_);
        return presentationUpdates_;
    }

private:
    const std::u16string programFolder_;
    const std::u16string configPath_;
    std::mutex mutex_;
    std::shared_ptr<const config::Settings> settings_ = std::make_shared<const config::Settings>();
    std::vector<std::function<void()>> posted_;
    std::vector<std::vector<config::PluginRegistration>> saved_;
    std::vector<config::Settings> presentationUpdates_;
};

// A channel name no other case (and no earlier run) uses.
inline std::string UniqueChannelName(std::string_view what) {
    static std::atomic<int> counter{0};
    return "VantrelHostTest." + std::string(what) + "." + std::to_string(::GetCurrentProcessId()) + "." +
           std::to_string(++counter);
}

inline const config::PluginRegistration* FindRegistration(const std::vector<config::PluginRegistration>& registrations,
                                                          std::string_view id) {
    const auto found = std::find_if(registrations.begin(), registrations.end(), [&](const auto& r) { return r.id == id; });
    return found == registrations.end() ? nullptr : &*found;
}

// The process whose id the plugin logged after the prefix (its latest launch's when the log has several).
inline base::UniqueHandle OpenLoggedProcess(const testing::PluginPeerCopy& peer, std::string_view prefix) {
    std::optional<std::string> id;
    for (const std::string& line : peer.LogLines())
        if (line.rfind(prefix, 0) == 0) id = line.substr(prefix.size());
    if (!id) return base::UniqueHandle();
    return base::UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(std::stoul(*id))));
}

inline bool HasEnded(const base::UniqueHandle& process, DWORD waitMs = 0) {
    return process && ::WaitForSingleObject(process.Get(), waitMs) == WAIT_OBJECT_0;
}

class SupervisorRig : public ::testing::Test {
protected:
    // The supervisor with these registrations in the settings, started as the program starts it (the
    // enabled ones that are wanted are launched), its watchdog running from then on.
    void Start(std::vector<config::PluginRegistration> registrations = {}) {
        config::Settings settings;
        settings.plugins = std::move(registrations);
        host_.Publish(settings);
        supervisor_ = std::make_unique<PluginProcessSupervisor>(host_, launcher_, clock_, PluginProcessSupervisor::WatchdogThread::Run);
        supervisor_->StartRegisteredPlugins({});
    }
    void TearDown() override { supervisor_.reset(); }

    // A copy of the test plugin in the program's folder (or a folder below it), with its steering.
    testing::PluginPeerCopy Peer(std::wstring_view name, std::string_view steering, std::wstring_view subfolder = {}) {
        std::wstring folder = folder_.Path();
        if (!subfolder.empty()) {
            folder += L"\\" + std::wstring(subfolder);
            ::CreateDirectoryW(folder.c_str(), nullptr);
        }
        testing::PluginPeerCopy peer(folder, name);
        EXPECT_TRUE(peer.Ready());
        EXPECT_TRUE(peer.Steer(steering));
        return peer;
    }
    // A registration of a copy in the program's folder, as config.toml would hold it.
    static config::PluginRegistration Registration(std::string id, std::u16string name, const std::string& channel,
                                                   std::uint32_t lastKnownClaims = 0) {
        config::PluginRegistration registration;
        registration.id = std::move(id);
        registration.display_name = name;
        registration.exe_path = name + u".exe";
        registration.channel_name = base::Utf8ToUtf16(channel);
        registration.last_known_claims = lastKnownClaims;
        return registration;
    }

    std::optional<PluginListEntry> Entry(std::string_view id) {
        for (PluginListEntry& entry : supervisor_->ListPlugins())
            if (entry.id == id) return std::move(entry);
        return std::nullopt;
    }
    bool Running(std::string_view id) {
        const std::optional<PluginListEntry> entry = Entry(id);
        return entry && entry->running;
    }
    std::u16string ProgramFolder() const { return base::ToUtf16(folder_.Path()); }

    // Declared first, gone last: the supervisor ends every plugin before the folder is deleted.
    testing::TemporaryFolder folder_;
    RecordingHost host_{folder_.Path()};
    Win32PluginLauncher launcher_{[] { return false; }};
    SteadyPluginClock clock_;
    std::unique_ptr<PluginProcessSupervisor> supervisor_;
};

}  // namespace vn::app::rig
