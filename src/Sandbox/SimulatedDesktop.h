#pragma once
// The desktop a dry run acts on instead of the real one: one or two monitors, up to sixteen top-level
// windows with their stacking order and focus, the cursor, the clipboard, scripted message-box answers
// and a clock that waits move forward instead of sleeping. Every change a real desktop would have shown
// is appended to the effects log, stamped with the simulated time and the script line that caused it;
// the log goes back to the configuration window in the dry run's reply.
//
// Coordinates and sizes are whatever the request or a script gave, any 32-bit value: every sum, centre,
// edge, area and product is worked out in 64 bits and what is stored or returned saturates to 32 bits.
//
// Thread: one: the control channel's server thread builds it, runs the script on it and writes the
// reply. It has no locks, no threads and no system calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vn::sandbox {

inline constexpr std::size_t kMaxMonitors = 2;
inline constexpr std::size_t kMaxWindows = 16;
inline constexpr std::size_t kMaxMessageBoxAnswers = 16;
inline constexpr std::size_t kMaxEffects = 2000;
inline constexpr std::int32_t kMaxWaitMs = 60000;
inline constexpr std::int32_t kMaxClockMs = 600000;
// Window titles and the clipboard keep their first this many units, a window's typed text its last.
inline constexpr std::size_t kMaxWorldText = 256;
// What an effect keeps of its text: all that the reply sends.
inline constexpr std::size_t kMaxEffectText = 256;
inline constexpr std::uint16_t kNoLine = 0xFFFF;

struct SimulatedMonitor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t workX = 0;
    std::int32_t workY = 0;
    std::int32_t workWidth = 0;
    std::int32_t workHeight = 0;
    std::u16string name;
    std::int32_t dpi = 96;
};

enum class WindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2 };

struct SandboxWindowSpec {
    std::int32_t id = 0;
    std::u16string title;
    std::u16string className;
    std::u16string executableName;
    // The normal (restored) rectangle; a minimized or maximized window returns to it.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    WindowState state = WindowState::Normal;
    bool topmost = false;
    bool closed = false;
    bool hidden = false;
    bool restoreMaximized = false;
    std::u16string text;  // typed into the window so far
};

enum class SandboxEffectKind : std::uint8_t {
    WindowState = 1,
    WindowTitle = 2,
    WindowText = 3,
    ZOrder = 4,
    Foreground = 5,
    CursorMove = 6,
    MouseButton = 7,
    MouseWheel = 8,
    Key = 9,
    KeyCombo = 10,
    Print = 11,
    Wait = 12,
    Clipboard = 13,
    MessageBox = 14,
    ChoiceList = 15,
    InputBox = 16,
};

// Flags of a WindowState effect.
inline constexpr std::uint8_t kEffectTopmost = 0x1;
inline constexpr std::uint8_t kEffectClosed = 0x2;
inline constexpr std::uint8_t kEffectHidden = 0x4;

// One record of the effects log; the fields a kind does not use stay 0 and the text empty.
struct SandboxEffect {
    std::int32_t time = 0;  // the clock when appended; never negative
    std::uint16_t line = kNoLine;
    SandboxEffectKind kind = SandboxEffectKind::Print;
    std::uint8_t state = 0;
    std::uint8_t flags = 0;
    std::int32_t windowId = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::u16string text;

    bool operator==(const SandboxEffect&) const = default;
};

// A window's rectangle as shown, tested and logged.
struct WindowRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const WindowRect&) const = default;
};

// Clipboard formats of the world.
enum class ClipboardContent : std::uint8_t { Nothing = 0, Text = 1, Rtf = 2, Html = 3 };

// Mouse button actions and key modes the input builtins pass on unchanged.
inline constexpr std::uint8_t kButtonUp = 4;
inline constexpr std::uint8_t kKeyUp = 2;

class SimulatedDesktop {
public:
    // --- Building (the request handler, before the run) ---
    bool AddMonitor(const SimulatedMonitor& monitor);
    bool AddWindow(SandboxWindowSpec window);
    bool SetForegroundWindow(std::int32_t id);
    void SetClipboardText(std::u16string_view text);
    bool AddMessageBoxAnswer(std::uint8_t answer);
    void SetCursor(std::int32_t x, std::int32_t y) {
        cursorX_ = x;
        cursorY_ = y;
    }

    // --- Lookups (no effects) ---
    // The live window with that id; null when it is missing or closed.
    SandboxWindowSpec* FindWindow(std::int32_t id);
    const SandboxWindowSpec* FindWindow(std::int32_t id) const;
    // Index of the monitor the window is on; 0 when there are no monitors.
    std::size_t MonitorOfWindow(const SandboxWindowSpec& window) const;
    std::size_t MonitorAtPoint(std::int32_t x, std::int32_t y) const;
    // The front-most live, shown, not minimized window whose effective rectangle holds the point; 0 for none.
    std::int32_t WindowAtPoint(std::int32_t x, std::int32_t y) const;
    WindowRect EffectiveRect(const SandboxWindowSpec& window) const;
    // The work area of the window's monitor, or its own rectangle when there are no monitors.
    WindowRect WorkAreaOf(const SandboxWindowSpec& window) const;

    // --- Window changes: false, and nothing changed or logged, for an id that names no live window ---
    bool MoveWindowTo(std::int32_t id, std::int32_t x, std::int32_t y);
    bool SetWindowBounds(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    bool SetWindowTopmost(std::int32_t id, bool topmost);
    bool ActivateWindow(std::int32_t id);
    bool SetWindowTitle(std::int32_t id, std::u16string_view title);
    bool SendWindowToMonitor(std::int32_t id, std::size_t monitorIndex, bool mouseFollows);

    // --- Z-order and foreground ---
    void RaiseInZOrder(std::int32_t id);
    void RemoveFromZOrder(std::int32_t id);
    void LogZOrderPosition(std::int32_t id);
    void PickNextForeground(std::int32_t excludedId);

    // --- Logging ---
    // Stamps the time and line and appends; with the log full it sets the stop flag and drops the record.
    // The text keeps its first kMaxEffectText units.
    void AppendEffect(SandboxEffect effect);
    void LogWindowState(const SandboxWindowSpec& window);
    void LogWindowText(const SandboxWindowSpec& window);

    // --- Cursor, keys, text and clipboard ---
    void MoveCursor(std::int32_t x, std::int32_t y);
    void PressButton(std::int32_t button, std::int32_t action);
    void TypeText(std::u16string_view text);
    void SendKey(std::int32_t virtualKey, std::int32_t mode);
    void SendKeyCombo(std::u16string_view text);
    void SetClipboard(ClipboardContent format, std::u16string_view text);
    void PasteClipboard();

    // --- Clock ---
    // Waits the milliseconds clamped to 0..60,000; false, with the stop flag set and the clock unchanged,
    // when that would carry the clock past 600,000.
    bool AdvanceClock(std::int64_t milliseconds);

    // --- Dialogs ---
    // The answer code 1..7 (OK, Cancel, Abort, Retry, Ignore, Yes, No).
    std::uint8_t ShowMessageBox(std::u16string_view title, std::u16string_view message, std::uint8_t buttonSet,
                                std::uint8_t icon);
    std::int32_t ShowChoiceList(std::u16string_view items);
    std::u16string ShowInputBox(std::u16string_view title, std::u16string_view prompt, std::u16string_view defaultText);

    // --- State the builtins read and the reply writes ---
    const std::vector<SimulatedMonitor>& Monitors() const { return monitors_; }
    const std::vector<SandboxWindowSpec>& Windows() const { return windows_; }
    std::vector<SandboxWindowSpec>& Windows() { return windows_; }
    const std::vector<std::int32_t>& ZOrder() const { return zOrder_; }
    std::vector<std::int32_t>& ZOrder() { return zOrder_; }
    std::int32_t ForegroundId() const { return foregroundId_; }
    std::int32_t CursorX() const { return cursorX_; }
    std::int32_t CursorY() const { return cursorY_; }
    std::int32_t ClockMs() const { return clockMs_; }
    std::uint64_t StartTime() const { return startTime_; }
    void SetStartTime(std::uint64_t fileTime) { startTime_ = fileTime; }
    std::uint32_t ClipboardSequence() const { return clipboardSequence_; }
    ClipboardContent ClipboardFormat() const { return clipboardFormat_; }
    const std::u16string& ClipboardText() const { return clipboardText_; }
    ClipboardContent SavedClipboardFormat() const { return savedClipboardFormat_; }
    const std::u16string& SavedClipboardText() const { return savedClipboardText_; }
    void SaveClipboard() {
        savedClipboardFormat_ = clipboardFormat_;
        savedClipboardText_ = clipboardText_;
    }
    std::uint16_t CurrentLine() const { return currentLine_; }
    void SetCurrentLine(std::uint16_t line) { currentLine_ = line; }
    const std::vector<SandboxEffect>& Effects() const { return effects_; }
    bool Stopped() const { return stopFlag_; }
    // Sets the stop flag (it is never cleared).
    void Stop() { stopFlag_ = true; }

private:
    std::vector<SimulatedMonitor> monitors_;
    std::vector<SandboxWindowSpec> windows_;
    std::vector<std::int32_t> zOrder_;
    std::int32_t foregroundId_ = 0;
    std::int32_t cursorX_ = 0;
    std::int32_t cursorY_ = 0;
    std::int32_t clockMs_ = 0;
    std::uint64_t startTime_ = 0;
    std::uint32_t clipboardSequence_ = 1;
    ClipboardContent clipboardFormat_ = ClipboardContent::Nothing;
    std::u16string clipboardText_;
    ClipboardContent savedClipboardFormat_ = ClipboardContent::Nothing;
    std::u16string savedClipboardText_;
    std::vector<std::uint8_t> messageBoxAnswers_;
    std::uint64_t nextAnswerIndex_ = 0;
    std::uint16_t currentLine_ = kNoLine;
    std::vector<SandboxEffect> effects_;
    bool stopFlag_ = false;
};

// A 64-bit result held to the 32-bit range.
constexpr std::int32_t Saturate32(std::int64_t value) noexcept {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

}  // namespace vn::sandbox
