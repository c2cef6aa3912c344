#pragma once
// What the control channel's requests need of the running program: its settings, its gesture profiles,
// its macro recorder and where its files are. The shell implements it. Calls marked "main thread" are
// made only inside InvokeOnMainThread.
//
// Thread: the control channel's server thread, except where marked.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Input/Gestures/TrainingModeState.h"
#include "Settings/Settings.h"

namespace vn::app::control {

struct MacroRecordingStatus {
    bool startPending = false;
    bool recording = false;
    bool scriptOwned = false;     // of the running recording, or of the pending start
    std::uint64_t elapsedMs = 0;  // since the recording began; 0 unless recording
};

// How stopping a recording went, as reply 71 tells it.
enum class MacroStopResult : std::uint8_t {
    Saved = 0,
    EmptyRecording = 1,
    WriteFailed = 2,
    NothingRecorded = 3,
    ScriptOwned = 4,  // a script runs the recording: not stopped
    NoAnswer = 5,     // the main thread did not answer, or the recorder gave something else
};

// A configured hotkey that failed to register at the last registration.
struct FailedHotkey {
    std::uint32_t virtualKey = 0;
    std::uint16_t modifiers = 0;  // bit 0 Ctrl, bit 1 Shift, bit 2 Alt, bit 3 Windows
};

class IConfigChannelHost {
public:
    virtual ~IConfigChannelHost() = default;
    // Runs the call on the main thread, waiting up to 3 s for it to start (then until it ends); false,
    // and it never runs, when it did not start in time.
    virtual bool InvokeOnMainThread(const std::function<void()>& call) = 0;
    virtual std::shared_ptr<const config::Settings> CurrentSettings() = 0;
    virtual std::string ActiveGestureProfile() = 0;  // UTF-8; empty for none

    // Main thread.
    virtual bool SwitchGestureProfile(const std::string& profileIdUtf8) = 0;  // false: refused
    virtual MacroRecordingStatus MacroRecording() = 0;
    // Stops a plugin preview and starts the recorder for the window (not a script).
    virtual void StartMacroRecording() = 0;
    // The recorder's own result (0 saved, 1 empty, 2 write failed, 3 nothing recorded) and the file.
    virtual std::uint8_t StopAndSaveMacroRecording(std::u16string& path) = 0;

    // Reads the configuration file again and applies it; false when that failed. Its message is shown
    // after the call returns (posted), never inside it: a modal box would hold the channel.
    virtual bool ReloadConfiguration() = 0;

    virtual std::uint32_t RegisteredPluginCount() = 0;
    virtual std::vector<FailedHotkey> FailedHotkeys() = 0;  // a copy taken under its lock
    virtual std::u16string EffectiveConfigPath() = 0;
    virtual std::u16string LocalConfigPath() = 0;  // before any redirect
    virtual bool IsProtectedFile(std::u16string_view path) = 0;
    virtual bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) = 0;
    virtual std::u16string RecordingsFolder() = 0;

    // Gesture training. Main thread: switches it (on stops a plugin preview first). Any thread: its flag,
    // and the last stroke it recorded (a copy taken under its lock).
    virtual void SetTrainingMode(bool on) = 0;
    virtual bool TrainingModeOn() = 0;
    virtual input::TrainingStroke LastTrainingStroke() = 0;
};

}  // namespace vn::app::control
