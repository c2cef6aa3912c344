#pragma once
// The controller's recording object: starts and stops the capture of the user's input, turns what was
// captured into a steps document and hands it to a new file in the recordings folder or to the
// temporary macro that scripts play. A recording stopped by Ctrl+Break does not end with Ctrl held, and
// a save that fails keeps the recording as the temporary macro instead of losing it.
//
// Thread: main. The session's flags and temporary macro are shared with the Macro builtins.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/IMacroRecorder.h"
#include "App/Shell/RecordedMacroFiles.h"
#include "Builtins/Macro/MacroSession.h"
#include "Input/Macros/MacroRecordingAction.h"

namespace vn::config {
struct Settings;
}

namespace vn::app {

class IMacroRecorderHost {
public:
    virtual ~IMacroRecorderHost() = default;
    // The input side's capture with Ctrl+Break as the stop hotkey; false when that hotkey (or the input
    // side) is not there.
    virtual bool StartCapture() = 0;
    virtual std::vector<input::RecordedInputEvent> StopCapture() = 0;
    // The tray tooltip, the state published to the hooks and the overlay's z-order, in this order.
    virtual void RefreshRecordingState() = 0;
    virtual void ShowStopHotkeyWarning() = 0;
    virtual std::u16string RecordingsFolder() = 0;
    virtual std::shared_ptr<const config::Settings> Settings() = 0;
    // The "recording stopped" toast, when toasts are on.
    virtual void ShowStoppedToast() = 0;
    virtual void PrintSystemLine(std::u16string_view line) = 0;
};

enum class RecordingSaveStatus : std::uint8_t { Saved = 0, NothingRecorded = 1, WriteFailed = 2, NotRecording = 3 };

// The configuration window's program: a recording stopped there loses its trailing clicks in it.
inline constexpr std::u16string_view kConfigWindowExecutable = u"Vantrel.UI.exe";

class MacroRecorder final : public IMacroRecorder {
public:
    MacroRecorder(IMacroRecorderHost& host, IRecordingFileSystem& files, scripting::MacroSession& session)
        : host_(host), files_(files), session_(session) {}

    bool IsAvailable() const override { return true; }
    bool IsRecording() const override { return session_.recordingActive.load(); }
    void Start(bool temporary) override;
    bool TakePendingStart() override { return session_.startRequestPosted.exchange(false); }
    void StopForShutdown() override;
    void OnStopHotkey() override;

    // The steps text of what was recorded, without the trailing events in windows of `executable`
    // (empty: none dropped); nothing when no recording ran or nothing usable was recorded.
    std::optional<std::string> Stop(std::u16string_view executable);
    // `path` gets the saved file's full path (empty unless saved). A failed write prints a System line
    // and keeps the recording as the temporary macro.
    RecordingSaveStatus StopAndSaveToFile(std::u16string& path);
    void PruneRecordings(std::u16string_view folder);
    // True when a text was stored; otherwise the temporary macro keeps what it had.
    bool StopIntoTemporaryMacro();

    bool IsTemporary() const { return temporary_; }
    std::chrono::steady_clock::time_point StartTime() const { return startTime_; }

private:
    IMacroRecorderHost& host_;
    IRecordingFileSystem& files_;
    scripting::MacroSession& session_;
    bool temporary_ = false;
    std::chrono::steady_clock::time_point startTime_{};
};

}  // namespace vn::app
