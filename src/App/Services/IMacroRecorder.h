#pragma once
// The running macro recording session.
// Thread: main.
namespace vn::app {

class IMacroRecorder {
public:
    virtual ~IMacroRecorder() = default;
    // False while this build cannot record: a recording request is then refused without a notice.
    virtual bool IsAvailable() const = 0;
    virtual bool IsRecording() const = 0;
    // Starts recording (into the temporary macro when asked).
    virtual void Start(bool temporary) = 0;
    // Clears the flag a script set when it asked for a temporary recording; true when it was set.
    virtual bool TakePendingStart() = 0;
    // Stops an active recording, keeping a temporary one as the temporary macro and saving any other.
    virtual void StopForShutdown() = 0;
    // Ctrl+Break during a recording: the same, with the notice that a temporary recording stopped.
    virtual void OnStopHotkey() = 0;
};

class NullMacroRecorder final : public IMacroRecorder {
public:
    bool IsAvailable() const override { return false; }
    bool IsRecording() const override { return false; }
    void Start(bool) override {}
    bool TakePendingStart() override { return false; }
    void StopForShutdown() override {}
    void OnStopHotkey() override {}
};

}  // namespace vn::app
