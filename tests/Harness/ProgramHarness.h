#pragma once
// End-to-end harness: runs the real Vantrel.exe under test from a temporary portable folder, finds its
// windows and message boxes, presses their buttons, closes it and reads its exit code. Everything it
// starts runs in a job object that is closed (ending the processes) when the run object goes away, and
// every wait has a deadline.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vn::testing {

using namespace std::chrono_literals;

// The folder of the running test executable (Vantrel.exe is built beside it).
std::wstring TestBinaryFolder();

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

// A portable installation: Vantrel.exe copied into a temporary folder, with config.toml beside it when
// one is given (its presence makes the program use that folder for its configuration).
class PortableInstall {
public:
    explicit PortableInstall(std::optional<std::string_view> configToml = std::nullopt);
    bool Ready() const { return ready_; }
    std::wstring ExePath() const { return folder_.File(L"Vantrel.exe"); }
    const TemporaryFolder& Folder() const { return folder_; }

private:
    TemporaryFolder folder_;
    bool ready_ = false;
};

struct DialogButton {
    int id = 0;
    std::wstring text;
};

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
                                           const std::vector<std::wstring>& extraEnvironment = {});
    ProgramRun(ProgramRun&&) noexcept;
    ProgramRun& operator=(ProgramRun&&) = delete;
    ~ProgramRun();

    DWORD ProcessId() const { return processId_; }
    // A top-level window of the process with that class, or null at the deadline.
    HWND WaitForWindow(std::wstring_view className, std::chrono::milliseconds timeout = 10s) const;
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
    ProgramRun(HANDLE job, HANDLE process, DWORD processId) : job_(job), process_(process), processId_(processId) {}
    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// Windows of a process, top-level, in z-order.
std::vector<HWND> TopLevelWindowsOf(DWORD processId);
std::wstring WindowClassName(HWND window);
std::wstring WindowText(HWND window);

}  // namespace vn::testing
