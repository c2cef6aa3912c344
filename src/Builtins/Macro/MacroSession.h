#pragma once
// The state that the macro recorder on the main thread shares with the Macro builtins on run threads:
// whether a recording runs, whether a start waits for its notice's delay, whether a script's start
// request is on its way to the main window, and the temporary macro (the one recorded macro kept in
// memory, never written to disk). One per process; the shell's recorder writes it, the builtins read it.
//
// Thread: any. The flags are atomic; the temporary macro is read and written under its own mutex.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace vn::scripting {

class TemporaryMacro {
public:
    // The steps text (UTF-8), when there is one.
    std::optional<std::string> Copy() const;
    void Replace(std::string stepsText);
    // Drops the text; true when there was one.
    bool Clear();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
};

struct MacroSession {
    std::atomic<bool> recordingActive{false};
    std::atomic<bool> confirmationPending{false};
    std::atomic<bool> startRequestPosted{false};
    TemporaryMacro temporary;
};

MacroSession& ProcessMacroSession();

// What MacroRecordTemporary needs of the shell, which lives on a higher floor: whether its main window
// exists, and the start request posted to it. The shell registers its host once the main window exists;
// the null host stands in before that and in tests that install none: nothing is posted.
class IMacroRecordingRequests {
public:
    virtual ~IMacroRecordingRequests() = default;
    virtual bool HasMainWindow() = 0;
    // Posts the temporary recording's start request; false when the post failed.
    virtual bool PostTemporaryRecordingRequest() = 0;
};

class NullMacroRecordingRequests final : public IMacroRecordingRequests {
public:
    bool HasMainWindow() override { return false; }
    bool PostTemporaryRecordingRequest() override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetMacroRecordingRequests(IMacroRecordingRequests* host) noexcept;
IMacroRecordingRequests& MacroRecordingRequests() noexcept;

// Sends the start request only with a main window, no recording running, no start waiting for its
// notice and no earlier request still on its way (the flag is tested and set in one exchange, and
// cleared again when the post fails). True when the request was posted.
bool RequestTemporaryRecording(MacroSession& session, IMacroRecordingRequests& host);

}  // namespace vn::scripting
