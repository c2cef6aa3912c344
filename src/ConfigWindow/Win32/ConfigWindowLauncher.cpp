/*
 * Finds, starts and attaches the separate configuration program, and opens its pages and help. A
 * running window is found by a property set on it, and its process is checked against the program
 * file beside this executable before it gets a session token. The token travels through a one-use
 * pipe whose read end is moved into that process, and a registered window message carries the
 * handle's value. With no window there, the program is started through the shell on another thread
 * and attaches later. Help falls back to a local page when the program cannot show it.
 */
#include "ConfigWindow/Win32/ConfigWindowLauncher.h"

#include <bcrypt.h>
#include <shellapi.h>

#include <mutex>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Win32/ShellStart.h"
#include "Base/Win32/WideText.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Win32/WindowPlacement.h"
#include "Storage/Win32/ConfigLocation.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::app {
namespace {

// Querying serves the image name check, duplicating moves the pipe's read end into the client and
// back out again, and SYNCHRONIZE lets the holder of the handle wait for the process to exit.
constexpr DWORD kClientProcessAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_DUP_HANDLE;
constexpr DWORD kImageNameChars = 520;
constexpr DWORD kEnvironmentChars = 260;
constexpr DWORD kRegistryChars = 260;
constexpr UINT kFixedVersionRecordSize = 52;

// Without the trailing separator: "C:\App\Vantrel.UI.exe" gives "C:\App". A path with no separator
// gives an empty folder.
std::u16string FolderOf(std::u16string_view path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return std::u16string(cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut));
}

// An empty folder adds no backslash, so the result stays a relative name instead of one at the
// drive's root.
std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += name;
    return path;
}

UINT RegisteredMessage(const wchar_t* name) {
    return ::RegisterWindowMessageW(name);  // the same id for the same name, for the whole session
}

// Registered once, at the first call, and kept. The id is 0 if registration failed, so callers
// test for that before posting: message 0 is WM_NULL and would tell the window nothing.
UINT AttachMessage() {
    static const UINT id = RegisteredMessage(L"Vantrel.ConfigUI.Attach");
    return id;
}
UINT ShowPageMessage() {
    static const UINT id = RegisteredMessage(L"Vantrel.ConfigUI.ShowPage");
    return id;
}
UINT ShowHelpMessage() {
    static const UINT id = RegisteredMessage(L"Vantrel.ConfigUI.ShowHelp");
    return id;
}

bool IsPortable(std::u16string_view folder) {
    return config::CheckPortableFolder(folder).answer == config::PortableFolderAnswer::Portable;
}

// Shows the window normal or maximized as it was, kept on the monitors there are, and in front.
void BringForward(HWND window) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(window, &placement)) {
        const RECT& r = placement.rcNormalPosition;
        SavedPlacement saved;
        saved.rect = {r.left, r.top, r.right, r.bottom};
        // A minimized window reports only SW_SHOWMINIMIZED; whether it was maximized before is in
        // the flag. Without the second test, a window maximized and then minimized would come back
        // at its normal size.
        saved.maximized = placement.showCmd == SW_SHOWMAXIMIZED ||
                          (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
        RestoreWindowPlacement(window, saved);
    }
    ::SetForegroundWindow(window);
}

// Closes a handle that lives in another process. Closing it there directly (no target) is refused by
// some systems, so it is moved into this process and closed here.
void CloseHandleInProcess(HANDLE process, HANDLE remote) {
    HANDLE local = nullptr;
    if (::DuplicateHandle(process, remote, ::GetCurrentProcess(), &local, 0, FALSE,
                          DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
        ::CloseHandle(local);
}

// size goes in as the buffer's capacity and comes back as the length without the terminator. A
// path too long for the buffer gives an empty name, which OpenConfigWindowProcess treats as not
// the program.
std::u16string QueryImageName(HANDLE process) {
    std::vector<wchar_t> buffer(kImageNameChars);
    DWORD size = kImageNameChars;
    if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), size);
}

}  // namespace

std::u16string GetConfigWindowProgramPath() { return Join(config::GetExecutableDirectory(), u"Vantrel.UI.exe"); }

// The first top-level window that carries the property, or null. Returning FALSE from the callback
// stops the enumeration at the match.
HWND FindWindowByProperty(const wchar_t* property) {
    struct Search {
        const wchar_t* property;
        HWND found = nullptr;
    } search{property};
    ::EnumWindows(
        [](HWND window, LPARAM param) noexcept -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            if (!::GetPropW(window, s.property)) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// An empty handle means the window is gone or is not the configuration program's. processId is
// filled in before the program file is checked, so it can be nonzero even then: callers must go by
// the handle.
base::UniqueHandle OpenConfigWindowProcess(HWND window, DWORD& processId) {
    processId = 0;
    if (!window || !::IsWindow(window)) return base::UniqueHandle();
    ::GetWindowThreadProcessId(window, &processId);
    if (processId == 0) return base::UniqueHandle();
    // Opened before the image is checked. While this handle is open the id cannot pass to a new
    // process, so the process that was checked is the one the caller goes on to use.
    base::UniqueHandle process(::OpenProcess(kClientProcessAccess, FALSE, processId));
    if (!process) return base::UniqueHandle();
    const std::u16string image = QueryImageName(process.Get());
    // The same file, not the same text: a copy of the program in another folder is someone else's.
    if (image.empty() || !config::AreSameExistingFile(image, GetConfigWindowProgramPath())) return base::UniqueHandle();
    return process;
}

// The first three parts of the file's fixed version: an MS value of 0x00020005 and an LS value of
// 0x00010007 give "2.5.1", the fourth part, 7, being dropped. Empty when the file has no readable
// version record.
std::u16string GetFileVersionText(std::u16string_view path) {
    const std::wstring file = base::ToWide(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<std::uint8_t> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
    void* block = nullptr;
    UINT blockSize = 0;
    if (!::VerQueryValueW(data.data(), L"\\", &block, &blockSize) || !block || blockSize < kFixedVersionRecordSize) return {};
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(block);
    const std::string text = std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed.dwFileVersionMS)) +
                             "." + std::to_string(HIWORD(fixed.dwFileVersionLS));
    // Widening char by char is enough, as the text is only ASCII digits and dots.
    return std::u16string(text.begin(), text.end());
}

// Returns the button pressed. The two missing cases only inform, with OK alone; differing versions
// ask Yes or No. folder is used only by the first two, version only by the last.
int ShowConfigWindowProblem(ConfigWindowProblem kind, std::u16string_view folder, std::u16string_view version) {
    const std::u16string caption = base::LoadLocalizedString(base::StringId::ConfigWindowProblemCaption);
    const std::u16string own(kOwnVersionText);
    MessageBoxOptions options;
    options.bringToFront = true;
    switch (kind) {
    case ConfigWindowProblem::ProgramMissing:
        return ShowMessageBox(caption,
                              base::FormatMessageText(base::LoadLocalizedString(base::StringId::ConfigWindowMissingText),
                                                      {own, std::u16string(folder)}),
                              MessageBoxButtonSet::Ok, MessageBoxIcon::Information, options);
    case ConfigWindowProblem::RuntimeMissing:
        return ShowMessageBox(caption,
                              base::FormatMessageText(base::LoadLocalizedString(base::StringId::ConfigWindowRuntimeMissingText),
                                                      {own, std::u16string(folder)}),
                              MessageBoxButtonSet::Ok, MessageBoxIcon::Information, options);
    case ConfigWindowProblem::VersionsDiffer: break;
    }
    const std::u16string windowVersion =
        version.empty() ? base::LoadLocalizedString(base::StringId::ConfigWindowVersionUnknown) : std::u16string(version);
    // Enter alone must not accept a program of another version.
    options.defaultButton = kResultNo;
    return ShowMessageBox(caption,
                          base::FormatMessageText(base::LoadLocalizedString(base::StringId::ConfigWindowVersionMismatchText),
                                                  {windowVersion, own}),
                          MessageBoxButtonSet::YesNo, MessageBoxIcon::Warning, options);
}

std::u16string GetCommandLineCulture() { return CommandLineCulture(base::GetUiLocaleName()); }

// Does nothing when no page is found. It also runs as the failure callback on the start's own
// thread, so it must not count on being on the main thread.
void ShowLocalHelpPage() {
    const std::u16string page = base::FindLocalizedFile(Join(config::GetExecutableDirectory(), u"Help"), u"Help.", u".html");
    if (page.empty()) return;
    (void)base::StartThroughShellInBackground(page, {}, SW_SHOWNORMAL);
}

bool Win32ConfigWindowPlatform::FileExists(std::u16string_view path) {
    const DWORD attributes = ::GetFileAttributesW(base::ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32ConfigWindowPlatform::DirectoryExists(std::u16string_view path) {
    const DWORD attributes = ::GetFileAttributesW(base::ToWide(path).c_str());
    // A failed query returns INVALID_FILE_ATTRIBUTES, which has every bit set, the directory bit
    // too: without the first test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// None means the folder could not be listed, or not to its end; an empty list means it was read
// and has no subfolders.
std::optional<std::vector<std::u16string>> Win32ConfigWindowPlatform::Subdirectories(std::u16string_view path) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(base::ToWide(Join(path, u"*")).c_str(), FindExInfoBasic, &entry,
                                             FindExSearchLimitToDirectories, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::u16string> names;
    do {
        const std::u16string name(reinterpret_cast<const char16_t*>(entry.cFileName));
        // The directory limit given to the search is only a hint that a file system may ignore, so
        // each entry's attributes are tested here.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != u"." && name != u"..") names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    // Read before FindClose, which could overwrite it. Any error but the normal end drops the
    // names gathered so far, so a partial list never passes for a whole one.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

// Reads the 32-bit registry view, where the .NET installers record their location even for x64.
// RegGetValueW ends the string with a null itself, and a value too long for the buffer fails and
// gives an empty text.
std::u16string Win32ConfigWindowPlatform::InstalledDotNetLocation() {
    wchar_t buffer[kRegistryChars] = {};
    DWORD bytes = sizeof buffer;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\dotnet\\Setup\\InstalledVersions\\x64", L"InstallLocation",
                       RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY, nullptr, buffer, &bytes) != ERROR_SUCCESS)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

// An unset variable and an empty one look the same to the caller: both give an empty text.
std::u16string Win32ConfigWindowPlatform::EnvironmentVariable(std::u16string_view name) {
    wchar_t buffer[kEnvironmentChars] = {};
    const DWORD length = ::GetEnvironmentVariableW(base::ToWide(name).c_str(), buffer, kEnvironmentChars);
    // A value that does not fit the buffer gives its needed size, 260 or more: absent.
    if (length == 0 || length >= kEnvironmentChars) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// Gathers the facts, portable folder and file version, for the overload that decides, and hands it
// the message box as a callback. A missing file gives an empty version.
bool CanStartConfigWindow(std::u16string_view programPath) {
    Win32ConfigWindowPlatform platform;
    const std::u16string folder = FolderOf(programPath);
    const bool portable = IsPortable(folder);
    const std::u16string version = platform.FileExists(programPath) ? GetFileVersionText(programPath) : std::u16string();
    return CanStartConfigWindow(platform, programPath, portable, version,
                                [&folder](ConfigWindowProblem problem, std::u16string_view windowVersion) {
                                    return ShowConfigWindowProblem(problem, folder, windowVersion);
                                });
}

// Gives the window's process a new session token. True means the client has one already or the
// message with the pipe handle was posted, not that the client has read it yet. The local copies
// of the token and the record are wiped once they have been handed on.
bool AttachConfigWindow(MmfConfigChannel& channel, HWND window) {
    DWORD processId = 0;
    base::UniqueHandle process = OpenConfigWindowProcess(window, processId);
    if (!process) return false;
    // A second token would replace the one this client is already using.
    if (channel.AttachedProcessId() == processId) return true;  // it has its token already
    channel.Start();

    control::SessionToken token{};
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, token.data(), static_cast<ULONG>(token.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return false;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        token.fill(0);
        return false;
    }
    base::UniqueHandle reader(readEnd);
    {
        // The inner block closes the write end before the read end is handed over. The 24 bytes
        // wait in the pipe's buffer, and the client then meets the end of the pipe instead of
        // blocking on a writer that is still open.
        base::UniqueHandle writer(writeEnd);
        std::array<std::uint8_t, 24> record = BuildAttachRecord(token);
        DWORD written = 0;
        const bool sent = ::WriteFile(writer.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
                          written == record.size();
        record.fill(0);
        if (!sent) {
            token.fill(0);
            return false;
        }
    }
    HANDLE remote = nullptr;
    // Release gives up ownership because DUPLICATE_CLOSE_SOURCE closes the read end here even when
    // the call fails; keeping it would close the handle twice. The value in remote has meaning
    // only inside the client's process.
    const bool duplicated = ::DuplicateHandle(::GetCurrentProcess(), reader.Release(), process.Get(), &remote, 0, FALSE,
                                              DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
    if (!duplicated) {
        token.fill(0);
        return false;
    }
    // Registered before the message is posted, so a client that answers at once finds its token
    // known. process is moved away here, which is why the failure path below gets its handle back
    // from ForgetClient.
    channel.SetAttachedClient(token, std::move(process), processId);
    token.fill(0);
    if (AttachMessage() != 0 &&
        ::PostMessageW(window, AttachMessage(), reinterpret_cast<WPARAM>(remote), 0))
        return true;
    // Unsent: the client never learns the token, so it is forgotten, and the client's next request for an
    // attach starts afresh instead of being taken for one that already has it.
    if (base::UniqueHandle client = channel.ForgetClient(processId)) CloseHandleInProcess(client.Get(), remote);
    return false;
}

// False when the program may not or could not be started. A running window is told the page by
// message, a new one through its command line.
bool OpenConfigWindow(MmfConfigChannel& channel, ConfigWindowPage page) {
    if (HWND window = FindWindowByProperty(kConfigMainWindowProperty)) {
        (void)AttachConfigWindow(channel, window);
        if (page != ConfigWindowPage::None && ShowPageMessage() != 0)
            ::PostMessageW(window, ShowPageMessage(), static_cast<WPARAM>(page), 0);
    }
    // Looked up again because the window may have closed while it was being attached; the program
    // is then started anew.
    if (HWND window = FindWindowByProperty(kConfigMainWindowProperty)) {
        BringForward(window);
        return true;
    }
    const std::u16string program = GetConfigWindowProgramPath();
    // May show a message box through ShowConfigWindowProblem, and so wait here for the user's
    // answer.
    if (!CanStartConfigWindow(program)) return false;
    channel.Start();
    // Started on a thread of its own: this is the main thread, which must not wait for a script's shell
    // start. True once the start is under way; the window attaches when it runs.
    return base::StartThroughShellInBackground(program, std::u16string(ConfigWindowPageParameters(page)), SW_SHOWNORMAL);
}

// Tries in turn an open help window, the running main window, a new start of the program and the
// local page; the first that works ends the search.
void ShowConfigHelp(ConfigHelpTopic topic) {
    if (HWND help = FindWindowByProperty(kConfigHelpWindowProperty)) {
        if (ShowHelpMessage() != 0) ::PostMessageW(help, ShowHelpMessage(), static_cast<WPARAM>(topic), 0);
        BringForward(help);
        return;
    }
    if (HWND main = FindWindowByProperty(kConfigMainWindowProperty)) {
        // Only the real program is let take the foreground: any process can mark a window.
        DWORD processId = 0;
        // The handle serves only as proof that the window is the program's, and closes with this
        // block. Otherwise the search goes on as if no window were there. The foreground right is
        // given before the message is posted, so it is in place when the window handles it.
        if (OpenConfigWindowProcess(main, processId)) {
            ::AllowSetForegroundWindow(processId);
            if (ShowHelpMessage() != 0) ::PostMessageW(main, ShowHelpMessage(), static_cast<WPARAM>(topic), 0);
            return;
        }
    }
    const std::u16string program = GetConfigWindowProgramPath();
    const std::u16string folder = FolderOf(program);
    Win32ConfigWindowPlatform platform;
    // Only a portable folder is checked for the runtime; elsewhere it is taken to be present.
    // CanStartConfigWindow is not used here, so a missing program or runtime leads to the local
    // page without a message box.
    const bool runtime = !IsPortable(folder) || HasDotNetDesktopRuntime(platform, folder);
    // The local page is the fallback when the program does not start, shown from the start's own thread.
    if (platform.FileExists(program) && runtime &&
        base::StartThroughShellInBackground(program, ConfigHelpParameters(topic, GetCommandLineCulture()), SW_SHOWNORMAL,
                                            [] { ShowLocalHelpPage(); }))
        return;
    // Reached when the program or its runtime is missing, or the start could not be set going. A
    // start that fails later shows the page through the callback instead.
    ShowLocalHelpPage();
}

}  // namespace vn::app
