/*
 * Takes a macro recording from its start to its destination, a file or the session's temporary
 * macro. The session's recordingActive flag is the gate: Start raises it, and Stop returns nothing
 * unless it is up. The ways of stopping all go through Stop, which ends the capture, trims the
 * events and turns them into text; its callers differ in where that text goes. When the hotkey or
 * the shutdown ends a recording, temporary_ as set by Start picks the destination.
 */
#include "App/Shell/MacroRecorder.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Scripting/Steps/RecordingStepsWriter.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

// Decimal digits are ASCII, so widening each char gives the same number in UTF-16.
std::u16string DecimalText(std::uint32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void MacroRecorder::Start(bool temporary) {
    temporary_ = temporary;
    startTime_ = std::chrono::steady_clock::now();
    session_.recordingActive.store(true);
    session_.confirmationPending.store(false);
    // The recording runs even without its stop hotkey: a file recording can still be stopped elsewhere.
    if (!host_.StartCapture()) host_.ShowStopHotkeyWarning();
    host_.RefreshRecordingState();
}

std::optional<std::string> MacroRecorder::Stop(std::u16string_view executable) {
    if (!session_.recordingActive.load()) return std::nullopt;
    // The flag drops before the refresh, so the host already sees no recording, and a Stop called
    // from within it would return at once.
    session_.recordingActive.store(false);
    host_.RefreshRecordingState();
    std::vector<input::RecordedInputEvent> events = host_.StopCapture();
    // Trimmed before the clean ending is made, because cutting events afterwards could change that
    // ending again.
    input::TrimTrailingEventsOfExecutable(events, executable);
    // Replayed, a recording that ends with the Ctrl+Break presses would leave Ctrl down.
    input::EndRecordingCleanly(events);
    if (events.empty()) return std::nullopt;
    std::string text = scripting::WriteRecordingAsSteps(events);
    if (text.empty()) return std::nullopt;
    return text;
}

RecordingSaveStatus MacroRecorder::StopAndSaveToFile(std::u16string& path) {
    path.clear();
    if (!session_.recordingActive.load()) return RecordingSaveStatus::NotRecording;
    std::optional<std::string> text = Stop(kConfigWindowExecutable);
    if (!text) return RecordingSaveStatus::NothingRecorded;
    const std::u16string folder = host_.RecordingsFolder();
    const RecordingSave save = SaveRecordingFile(files_, folder, *text);
    if (!save.saved) {
        host_.PrintSystemLine(base::FormatMessageText(base::LoadLocalizedString(base::StringId::MacroRecordingNotSaved),
                                                      {save.path, DecimalText(save.error), base::GetSystemErrorText(save.error)}));
        // Replaces any earlier temporary macro. path stays empty from the clear at the top; the
        // path that failed appears only in the printed line.
        session_.temporary.Replace(std::move(*text));
        return RecordingSaveStatus::WriteFailed;
    }
    // Runs only after a successful save, so a failed write here does not cost an older recording.
    PruneRecordings(folder);
    path = save.path;
    return RecordingSaveStatus::Saved;
}

void MacroRecorder::PruneRecordings(std::u16string_view folder) {
    const std::shared_ptr<const config::Settings> settings = host_.Settings();
    // Without settings, the count of a default GeneralSettings applies, so pruning still has a
    // limit.
    const std::uint32_t retention =
        settings ? settings->general.macro_recordings_retention_count : config::GeneralSettings{}.macro_recordings_retention_count;
    PruneRecordingFiles(files_, folder, retention);
}

bool MacroRecorder::StopIntoTemporaryMacro() {
    std::optional<std::string> text = Stop({});
    if (!text) return false;
    session_.temporary.Replace(std::move(*text));
    return true;
}

void MacroRecorder::OnStopHotkey() {
    if (temporary_) {
        // Cleared before stopping, so a repeated hotkey press takes the file branch, which ends as
        // NotRecording unless a new recording has started.
        temporary_ = false;
        const std::shared_ptr<const config::Settings> settings = host_.Settings();
        const bool toast = settings ? settings->general.macro_recording_stop_toast_enabled : true;
        // The stop must stay the left operand: with the two swapped, a disabled toast would skip
        // the stop and leave the recording running.
        if (StopIntoTemporaryMacro() && toast) host_.ShowStoppedToast();
        return;
    }
    std::u16string path;
    (void)StopAndSaveToFile(path);
}

void MacroRecorder::StopForShutdown() {
    if (!session_.recordingActive.load()) return;
    if (temporary_) {
        temporary_ = false;
        (void)StopIntoTemporaryMacro();
        return;
    }
    std::u16string path;
    (void)StopAndSaveToFile(path);
}

}  // namespace vn::app
