#pragma once
// Hosts for the control channel's request tests: the program as the requests see it, recording what
// they asked and answering as each case sets it.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ConfigWindow/ConfigChannelHost.h"
#include "ConfigWindow/EditSessionHost.h"

namespace vn::app::control {

class FakeConfigChannelHost final : public IConfigChannelHost {
public:
    bool mainThreadAnswers = true;
    // One live object, not a snapshot: `Profiles` and `ReloadConfiguration` change it in place, so
    // a pointer taken earlier from `CurrentSettings` sees the change too.
    std::shared_ptr<config::Settings> settings = std::make_shared<config::Settings>();
    std::string active = "work";
    std::vector<std::string> switched;
    MacroRecordingStatus recording;
    int starts = 0;
    std::uint8_t saveResult = 0;
    std::u16string savedPath = u"C:\\Rec\\Recording 1.steps.toml";
    bool protectedFile = false;
    bool samePath = true;

    // Runs the call on the caller's own thread, finished before the return. On false it never ran,
    // so whatever it would have filled in keeps its old value.
    bool InvokeOnMainThread(const std::function<void()>& call) override {
        if (!mainThreadAnswers) return false;
        call();
        return true;
    }
    std::shared_ptr<const config::Settings> CurrentSettings() override { return settings; }
    std::string ActiveGestureProfile() override { return active; }
    // Records the id before judging it, so refused ones are listed too: "play" lands in `switched`
    // and returns false. An empty id is accepted, and `active` stays as it was in every case.
    bool SwitchGestureProfile(const std::string& id) override {
        switched.push_back(id);
        return id.empty() || id == "work" || id == "home";
    }
    MacroRecordingStatus MacroRecording() override { return recording; }
    void StartMacroRecording() override { ++starts; }
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override {
        // The path is filled in whatever `saveResult` says, failure codes included.
        path = savedPath;
        return saveResult;
    }
    bool reloads = true;
    std::vector<FailedHotkey> failed;
    bool ReloadConfiguration() override {
        config::GestureDefinition gesture;
        // Assigned, not appended: the count is two after any number of reloads, and also when
        // `reloads` makes the call report failure.
        settings->gestures = {gesture, gesture};
        return reloads;
    }
    std::uint32_t RegisteredPluginCount() override { return 3; }
    std::vector<FailedHotkey> FailedHotkeys() override { return failed; }
    std::u16string EffectiveConfigPath() override { return u"D:\\Cfg\\config.toml"; }
    std::u16string LocalConfigPath() override { return u"C:\\App\\config.toml"; }
    bool IsProtectedFile(std::u16string_view) override { return protectedFile; }
    // Ignores both paths; by default the D: and C: paths above count as the same file until the
    // case clears `samePath`.
    bool SameFileSystemPath(std::u16string_view, std::u16string_view) override { return samePath; }
    std::u16string RecordingsFolder() override { return u"D:\\Rec"; }

    bool training = false;
    input::TrainingStroke stroke;
    void SetTrainingMode(bool on) override { training = on; }
    bool TrainingModeOn() override { return training; }
    input::TrainingStroke LastTrainingStroke() override { return stroke; }

    void Profiles(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            config::GestureProfile profile;
            profile.id = id;
            settings->gesture_profiles.push_back(profile);
        }
    }
};

// The edit session's host: a clock the case moves, numbered GUIDs, paths the case sets, and a password
// cache of its own on that clock (or another host's cache and lock, shared); the main-thread modes are
// flags.
class FakeEditSessionHost final : public IEditSessionHost {
public:
    FakeEditSessionHost() = default;
    // Keeps pointers only, so the lender must outlive this host. Moving `now` here does not move
    // the clock of a cache built on another host's `now`.
    FakeEditSessionHost(config::PasswordCache& sharedCache, std::mutex& sharedMutex)
        : sharedCache_(&sharedCache), sharedMutex_(&sharedMutex) {}

    std::uint64_t now = 1000;
    int guids = 0;
    int flushes = 0;
    ConfigPathPair paths{u"config.toml", u"config.toml"};
    // Reads `now` at each call, so a case can age entries by raising it. The captured `this` stays
    // valid because the mutex member makes the host neither copyable nor movable.
    config::PasswordCache cache{[this] { return now; }};
    std::mutex passwordMutex;
    bool training = false;
    bool preview = false;
    int trainingOffPosts = 0;
    int previewStopPosts = 0;
    int closeConfirmations = 0;

    std::uint64_t TickMilliseconds() override { return now; }
    std::u16string NewBracedGuid() override {
        // Only the last digit varies: the first GUID has 1, the tenth 0, and the eleventh repeats
        // the first. A case needing distinct names must stay within ten.
        const std::u16string n(1, static_cast<char16_t>(u'0' + (++guids % 10)));
        return u"{0000000" + n + u"-0000-0000-0000-000000000000}";
    }
    void FlushSaveQueue() override { ++flushes; }
    ConfigPathPair ConfigPaths() override { return paths; }
    // Exact comparison: paths differing only in letter case count as different files.
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    config::PasswordCache& Passwords() override { return sharedCache_ ? *sharedCache_ : cache; }
    std::mutex& PasswordOperationMutex() override { return sharedMutex_ ? *sharedMutex_ : passwordMutex; }
    bool TrainingModeOn() override { return training; }
    // Only counts the post; `training` stays on until the case clears it, as `preview` does after
    // its stop post.
    void PostTrainingModeOff() override { ++trainingOffPosts; }
    bool PluginPreviewRunning() override { return preview; }
    void PostStopPluginPreview() override { ++previewStopPosts; }
    void ConfirmClose() override { ++closeConfirmations; }

private:
    // Both null or both set, as the constructors leave them, so the cache and the lock guarding it
    // come from the same lender.
    config::PasswordCache* sharedCache_ = nullptr;
    std::mutex* sharedMutex_ = nullptr;
};

}  // namespace vn::app::control
