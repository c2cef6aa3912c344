#pragma once
// End-to-end harness: runs the real Vantrel.exe under test from a temporary portable folder, finds its
// windows and message boxes, presses their buttons, closes it and reads its exit code. Everything it
// starts runs in a job object that is closed (ending the processes) when the run object goes away, and
// every wait has a deadline.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vn::testing {

using namespace std::chrono_literals;

// The folder of the running test executable (Vantrel.exe is built beside it).
std::wstring TestBinaryFolder();

// The whole file, read while other processes may still be writing or deleting it; nothing when it cannot
// be opened.
std::optional<std::string> ReadSharedFile(const std::wstring& path);

// A new empty folder under the temporary folder, removed with its contents at destruction.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring File(std::wstring_view name) const;
    bool WriteFile(std::wstring_view name, std::string_view utf8Contents) const;
    std::optional<std::string> ReadFile(std::wstring_view name) const;

private:
    std::wstring path_;
};

// A portable installation: Vantrel.exe copied into a temporary folder (under another file name when
// given, e.g. to give that copy its own Wine settings), with config.toml beside it when one is given, else
// an empty portable.txt. Either makes the program keep its configuration in that folder, never in the
// user's application-data folder.
class PortableInstall {
public:
    explicit PortableInstall(std::optional<std::string_view> configToml = std::nullopt,
                             std::wstring exeName = L"Vantrel.exe");
    bool Ready() const { return ready_; }
    std::wstring ExePath() const { return folder_.File(exeName_); }
    const TemporaryFolder& Folder() const { return folder_; }

private:
    TemporaryFolder folder_;
    std::wstring exeName_;
    bool ready_ = false;
};

// Serialises what is shared by every test process on the desktop: running the program (it allows one
// copy per session) and the global keyboard state. Held by each ProgramRun and KeyHold; a thread may
// hold it more than once. Create and destroy holders on one thread (the test's).
class DesktopLock {
public:
    explicit DesktopLock(std::chrono::milliseconds timeout = 240s);
    DesktopLock(DesktopLock&& other) noexcept;
    DesktopLock& operator=(DesktopLock&&) = delete;
    ~DesktopLock();
    bool Held() const { return held_; }

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

// Holds a key down on the desktop (SendInput) until Release or destruction.
class KeyHold {
public:
    explicit KeyHold(WORD virtualKey);
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;
    ~KeyHold() { Release(); }
    bool Pressed() const { return pressed_; }
    void Release();

private:
    DesktopLock lock_;
    WORD virtualKey_;
    bool pressed_ = false;
};

// Wine's per-program Windows version ("win7", "win10", ...): HKCU\Software\Wine\AppDefaults\<exe name>
// \Version, removed again at destruction. It applies to processes started afterwards whose file name
// matches; give the copy a name of its own (PortableInstall's exeName) so other runs are unaffected.
class ScopedWineWindowsVersion {
public:
    ScopedWineWindowsVersion(std::wstring exeName, std::wstring_view version);
    ScopedWineWindowsVersion(const ScopedWineWindowsVersion&) = delete;
    ScopedWineWindowsVersion& operator=(const ScopedWineWindowsVersion&) = delete;
    ~ScopedWineWindowsVersion();
    bool Applied() const { return applied_; }

private:
    std::wstring keyPath_;
    bool applied_ = false;
};

// Brings the window to the foreground (waiting until it is) and taps the key on the desktop with
// SendInput. Hold a DesktopLock around it: the keyboard is shared by every test process.
bool BringToFront(HWND window);
bool TypeKeyInto(HWND window, WORD virtualKey);
// In front, and `child` is the window the system finds at `point` (a click there goes to it): a window
// shown later may still lie over the point for a moment.
bool BringToFrontAt(HWND window, HWND child, POINT point);

// The user's answer to the licence agreement as the program finds it recorded at start-up
// (HKCU\Software\Vantrel, "AcceptedLicenseTermsVersion"). Runs accept it, so that they start straight
// away; the consent tests start with none. Set only while the desktop lock is held.
enum class LicenseConsent { Accepted, NotGiven };
bool SetLicenseConsent(LicenseConsent consent);
std::optional<DWORD> RecordedLicenseTermsVersion();

struct DialogButton {
    int id = 0;
    std::wstring text;
};

// A text of an executable's string table in one language, read from its resources as data; empty when
// the table has no such text in that language.
std::wstring ProgramStringText(const std::wstring& exePath, unsigned id, LANGID language);

struct MessageBoxInfo {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
    std::vector<DialogButton> buttons;
};

class ProgramRun {
public:
    // Starts exe with the given arguments (the command line is "exe" args). limit bounds the whole run:
    // the destructor ends the process tree whether or not it is still running.
    static std::optional<ProgramRun> Start(const std::wstring& exePath, const std::wstring& arguments = {},
                                           const std::vector<std::wstring>& extraEnvironment = {},
                                           LicenseConsent consent = LicenseConsent::Accepted);
    ProgramRun(ProgramRun&&) noexcept;
    ProgramRun& operator=(ProgramRun&&) = delete;
    ~ProgramRun();

    DWORD ProcessId() const { return processId_; }
    // A top-level window of the process with that class (hidden ones too), or null at the deadline.
    HWND WaitForWindow(std::wstring_view className, std::chrono::milliseconds timeout = 10s) const;
    // The same without waiting.
    HWND FindWindowOfClass(std::wstring_view className) const;
    // True once the process has no top-level window of that class (false at the deadline).
    bool WaitUntilNoWindow(std::wstring_view className, std::chrono::milliseconds timeout = 10s) const;
    // The main window once start-up has ended (the start-up window is gone), each waited for up to
    // timeout; null when either does not happen. A new configuration in a folder without the
    // configuration window program ends start-up with a notice that it is missing: it is dismissed.
    HWND WaitUntilStarted(std::chrono::milliseconds timeout = 30s) const;
    // Presses OK on that notice when it shows; whether it did.
    bool DismissMissingConfigWindowNotice() const;
    // True when the window's thread answers a sent message within the time-out.
    static bool Responds(HWND window, std::chrono::milliseconds timeout = 5s);
    // A dialog of the process (class "#32770") with its caption, static text and buttons.
    std::optional<MessageBoxInfo> WaitForMessageBox(std::chrono::milliseconds timeout = 10s) const;
    // Clicks the button with that id in a dialog of the process.
    static bool PressButton(HWND dialog, int buttonId);
    // Posts WM_CLOSE to the window.
    static bool PostClose(HWND window);
    // The exit code, or nothing when the process is still running at the deadline.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = 10s) const;
    bool Running() const;

private:
    ProgramRun(DesktopLock lock, HANDLE job, HANDLE process, DWORD processId)
        : lock_(std::move(lock)), job_(job), process_(process), processId_(processId) {}
    DesktopLock lock_;
    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    // The missing-configuration-window notice's first lines, read from the program's table once.
    mutable std::vector<std::wstring> noticeFirstLines_;
};

// Windows of a process, top-level, in z-order.
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
std::wstring WindowClassName(HWND window);
std::wstring WindowText(HWND window);
// Every text of a window's controls, one line each (a dialog's read-only details box among them).
std::wstring ChildTexts(HWND window);

}  // namespace vn::testing
