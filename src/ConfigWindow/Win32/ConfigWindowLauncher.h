#pragma once
// Finding, starting and attaching the configuration window program (Vantrel.UI.exe beside the running
// executable): its windows are found by the properties it sets on them, a start is checked first (the
// file, its version, the .NET desktop runtime in a portable folder), each problem is explained in a
// message box, and a running instance is handed the session token of the control channel through a pipe
// end duplicated into its process.
//
// Thread: the main thread. The attach state it writes lives in the channel, under the channel's lock.
#include <windows.h>

#include <string>
#include <string_view>

#include "Base/Win32/UniqueHandle.h"
#include "ConfigWindow/ConfigWindowLaunchRules.h"
#include "ConfigWindow/Win32/MmfConfigChannel.h"

namespace vn::app {

inline constexpr wchar_t kConfigMainWindowProperty[] = L"Vantrel.ConfigUI.MainWindow";
inline constexpr wchar_t kConfigHelpWindowProperty[] = L"Vantrel.ConfigUI.HelpWindow";

// The folder of the running executable joined with "Vantrel.UI.exe".
std::u16string GetConfigWindowProgramPath();

// The first top-level window on which the property is set; null when none. Every call searches afresh.
HWND FindWindowByProperty(const wchar_t* property);

// The window's process (SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_DUP_HANDLE) when
// its image is the very file GetConfigWindowProgramPath names (by file identity: a copy elsewhere does
// not count); else empty. processId is the window's process id (0 when there is no window).
base::UniqueHandle OpenConfigWindowProcess(HWND window, DWORD& processId);

// "major.minor.build" from the file's fixed version information; empty when it has none.
std::u16string GetFileVersionText(std::u16string_view path);

// The problem's message box, brought to the foreground; the pressed button's id (Yes is 6). version is
// the configuration window's for VersionsDiffer ("unknown" when empty).
int ShowConfigWindowProblem(ConfigWindowProblem kind, std::u16string_view folder, std::u16string_view version);

// The user interface locale name when it may go on a command line as it is; else empty.
std::u16string GetCommandLineCulture();

// The best "Help.<culture>.html" of the "Help" folder beside the executable, opened by the shell;
// nothing when there is none. Started on a thread of its own (see StartThroughShellInBackground).
void ShowLocalHelpPage();

// The machine as the launch decisions read it.
class Win32ConfigWindowPlatform final : public IConfigWindowPlatform {
public:
    bool FileExists(std::u16string_view path) override;
    bool DirectoryExists(std::u16string_view path) override;
    std::optional<std::vector<std::u16string>> Subdirectories(std::u16string_view path) override;
    std::u16string InstalledDotNetLocation() override;
    std::u16string EnvironmentVariable(std::u16string_view name) override;
};

// The checks before a start, with their messages.
bool CanStartConfigWindow(std::u16string_view programPath);

// Hands the window's process a new session token; true when it was sent, or the process is the attached
// client already. A failed hand-over forgets the client, so that its next request attaches afresh.
bool AttachConfigWindow(MmfConfigChannel& channel, HWND window);

// Brings the running configuration window forward on the page, or checks and starts the program; true
// when a window was found or the program started.
bool OpenConfigWindow(MmfConfigChannel& channel, ConfigWindowPage page);

// Help in the configuration program's help window or main window, in a newly started program, or in
// the local help page.
void ShowConfigHelp(ConfigHelpTopic topic);

}  // namespace vn::app
