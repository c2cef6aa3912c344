/*
 * Starts the real program from a temporary folder and drives it from outside, through its windows,
 * posted messages, simulated keys and exit code. A PortableInstall puts a copy of the program in a
 * TemporaryFolder, and ProgramRun::Start launches an executable inside a job object. The desktop,
 * the keyboard state and the per-user registry are shared with other test processes, so Start
 * takes the DesktopLock first and the run keeps it until it is destroyed. Waiting is mostly done
 * by polling with a time limit, and several waits also stop early when the program has ended.
 */
#include "Harness/ProgramHarness.h"

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

namespace vn::testing {
namespace {

constexpr auto kPoll = 50ms;

// Checks the condition before the deadline, so even a zero timeout gets one try and a last try
// follows the last sleep. With 120 ms and a condition that stays false, the tries fall at about 0,
// 50, 100 and 150 ms, and the one at 150 gives up. The time the predicate itself takes is added on
// top.
template <typename Predicate>
bool PollUntil(std::chrono::milliseconds timeout, Predicate ready) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

// Works from the leaves up, because RemoveDirectoryW removes only empty folders. One file that
// can't be deleted therefore makes every folder above it fail too, and the result is false. Files
// lose their attributes first, since DeleteFileW refuses read-only ones.
bool RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Without this the recursion would enter the same folder again, and then its parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    return ::RemoveDirectoryW(path.c_str()) != 0;
}

}  // namespace

std::wstring TestBinaryFolder() {
    wchar_t path[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring full(path, n);
    return full.substr(0, full.find_last_of(L"\\/"));
}

// The process id keeps parallel test programs apart and the counter keeps folders of one process
// apart, even when two are made within one clock tick: vn-test-4120-93511-0, then
// vn-test-4120-93511-1. GetTempPathW ends its path with a backslash, so none is added.
TemporaryFolder::TemporaryFolder() {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
    path_ = std::wstring(temp) + L"vn-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(counter++);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

// The result is ignored, so whatever is still in use stays behind. A running executable can't be
// deleted: end the run before its folder goes, for example by declaring the folder first.
TemporaryFolder::~TemporaryFolder() { RemoveTree(path_); }

std::wstring TemporaryFolder::File(std::wstring_view name) const { return path_ + L"\\" + std::wstring(name); }

// Replaces an existing file and writes the bytes as given, with no byte order mark or line end
// conversion. A short write counts as failure.
bool TemporaryFolder::WriteFile(std::wstring_view name, std::string_view utf8Contents) const {
    HANDLE file = ::CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, utf8Contents.data(), static_cast<DWORD>(utf8Contents.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && written == utf8Contents.size();
}

// Shares reading, writing and deleting, so a file that the program still has open for writing,
// such as a log, can be read meanwhile. A file that can't be opened gives nullopt, an empty one an
// empty string.
std::optional<std::string> ReadSharedFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string contents;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) contents.append(buffer, read);
    ::CloseHandle(file);
    return contents;
}

std::optional<std::string> TemporaryFolder::ReadFile(std::wstring_view name) const { return ReadSharedFile(File(name)); }

PortableInstall::PortableInstall(std::optional<std::string_view> configToml, std::wstring exeName)
    : exeName_(std::move(exeName)) {
    const std::wstring source = TestBinaryFolder() + L"\\Vantrel.exe";
    ready_ = ::CopyFileW(source.c_str(), ExePath().c_str(), FALSE) != 0;
    // Just one of the two files is written. A given but empty configuration still makes a
    // config.toml; only nullopt makes the portable.txt. ready_ stays true only if both the copy
    // and this file succeeded.
    if (ready_) ready_ = configToml ? folder_.WriteFile(L"config.toml", *configToml) : folder_.WriteFile(L"portable.txt", "");
}

// A Windows mutex belongs to the thread that took it. The same thread can take it again at once,
// so a second lock beside a ProgramRun doesn't block, but each lock must be destroyed on the
// thread that made it, or ReleaseMutex fails.
DesktopLock::DesktopLock(std::chrono::milliseconds timeout)
    : mutex_(::CreateMutexW(nullptr, FALSE, L"Local\\Vantrel.TestHarness.Desktop")) {
    if (!mutex_) return;
    const DWORD waited = ::WaitForSingleObject(mutex_, static_cast<DWORD>(timeout.count()));
    // An abandoned lock (its holder died) is ours now and still serialises.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

// The source is left with no handle and not held, so its destructor neither releases nor closes
// what the new object now owns. Start relies on this when it hands its lock to the run.
DesktopLock::DesktopLock(DesktopLock&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)), held_(std::exchange(other.held_, false)) {}

DesktopLock::~DesktopLock() {
    if (held_) ::ReleaseMutex(mutex_);
    if (mutex_) ::CloseHandle(mutex_);
}

namespace {

bool SendKey(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    // MapVirtualKeyW with this mapping gives no extended prefix. Right Ctrl and right Alt have the
    // scan codes of the left keys, and only this flag tells them apart.
    const bool extended = virtualKey == VK_RCONTROL || virtualKey == VK_RMENU || virtualKey == VK_RWIN;
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    return ::SendInput(1, &input, sizeof input) == 1;
}

}  // namespace

// The answer of SetForegroundWindow isn't used, since Windows may refuse or delay the change; what
// counts is which window is in front afterwards.
bool BringToFront(HWND window) {
    ::SetForegroundWindow(window);
    return PollUntil(2s, [&] { return ::GetForegroundWindow() == window; });
}

// Each try raises the window again, because another one may have covered it since. The point is in
// screen coordinates, and the child itself must be the topmost window there. A single try can
// spend 2 s in BringToFront, so the call may run past its 5 s.
bool BringToFrontAt(HWND window, HWND child, POINT point) {
    return PollUntil(5s, [&] { return BringToFront(window) && ::WindowFromPoint(point) == child; });
}

// True means that both key events were queued, not that the window got them: they go to whatever
// has the focus.
bool TypeKeyInto(HWND window, WORD virtualKey) {
    BringToFront(window);
    return SendKey(virtualKey, true) && SendKey(virtualKey, false);
}

KeyHold::KeyHold(WORD virtualKey) : virtualKey_(virtualKey) {
    // Without the desktop no key is pressed, as it would reach another test's program.
    if (!lock_.Held()) return;
    pressed_ = SendKey(virtualKey_, true);
    // The key is down once the desktop's asynchronous state says so.
    if (pressed_) PollUntil(5s, [&] { return (::GetAsyncKeyState(virtualKey_) & 0x8000) != 0; });
}

void KeyHold::Release() {
    if (!pressed_) return;
    // Cleared before the key goes up, so a second call does nothing and sends no stray key-up.
    pressed_ = false;
    SendKey(virtualKey_, false);
    PollUntil(5s, [&] { return (::GetAsyncKeyState(virtualKey_) & 0x8000) == 0; });
}

// Wine looks up the Windows version to report under the executable's name, so this must exist
// before the program starts and the name must match the copy's file name.
ScopedWineWindowsVersion::ScopedWineWindowsVersion(std::wstring exeName, std::wstring_view version)
    : keyPath_(L"Software\\Wine\\AppDefaults\\" + exeName) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring value(version);
    // REG_SZ data includes its terminator, hence the + 1: a version of four characters is stored
    // as 10 bytes.
    applied_ = ::RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
}

// Removes the whole key for this executable name, not just Version, so the name should be one that
// only the test uses.
ScopedWineWindowsVersion::~ScopedWineWindowsVersion() { ::RegDeleteTreeW(HKEY_CURRENT_USER, keyPath_.c_str()); }

namespace {
constexpr wchar_t kProgramKey[] = L"Software\\Vantrel";
constexpr wchar_t kAcceptedTermsValue[] = L"AcceptedLicenseTermsVersion";
}  // namespace

bool SetLicenseConsent(LicenseConsent consent) {
    if (consent == LicenseConsent::NotGiven) {
        const LSTATUS status = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kProgramKey, kAcceptedTermsValue);
        // A value that was never there is already the wanted state, so a repeated call succeeds
        // too.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    const DWORD version = 1;
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, kProgramKey, kAcceptedTermsValue, REG_DWORD, &version,
                             sizeof version) == ERROR_SUCCESS;
}

std::optional<DWORD> RecordedLicenseTermsVersion() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter makes a value that isn't a DWORD read as not recorded.
    if (::RegGetValueW(HKEY_CURRENT_USER, kProgramKey, kAcceptedTermsValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<ProgramRun> ProgramRun::Start(const std::wstring& exePath, const std::wstring& arguments,
                                            const std::vector<std::wstring>& extraEnvironment, LicenseConsent consent) {
    DesktopLock lock;
    if (!lock.Held()) return std::nullopt;
    // The consent is one value for the whole user account, so it is set under the lock and before
    // the program can read it.
    if (!SetLicenseConsent(consent)) return std::nullopt;
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return std::nullopt;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last handle to the job ends every process still in it, so helpers that the
    // program started go too, even if the test process dies.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::wstring environment;
    // CreateProcessW replaces the environment rather than adding to it, so the extra entries go
    // after a full copy of our own. Each string ends with a null and an empty string ends the
    // block: A=1, null, C=3, null, null. With no extras a null pointer lets the program inherit
    // ours.
    if (!extraEnvironment.empty()) {
        wchar_t* block = ::GetEnvironmentStringsW();
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) environment.append(p).push_back(L'\0');
        ::FreeEnvironmentStringsW(block);
        for (const auto& entry : extraEnvironment) environment.append(entry).push_back(L'\0');
        environment.push_back(L'\0');
    }

    std::wstring commandLine = L"\"" + exePath + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    const std::wstring folder = exePath.substr(0, exePath.find_last_of(L"\\/"));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Started suspended so that it is in the job before its first instruction; a process it
    // started earlier would escape the job. The command line is passed as writable memory, because
    // CreateProcessW may change it.
    const BOOL started = ::CreateProcessW(
        exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
        environment.empty() ? nullptr : environment.data(), folder.c_str(), &startup, &info);
    if (!started) {
        ::CloseHandle(job);
        return std::nullopt;
    }
    ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    return ProgramRun(std::move(lock), job, info.hProcess, info.dwProcessId);
}

ProgramRun::ProgramRun(ProgramRun&& other) noexcept
    : lock_(std::move(other.lock_)),
      job_(std::exchange(other.job_, nullptr)),
      process_(std::exchange(other.process_, nullptr)),
      processId_(other.processId_) {}

// The order matters: the program ends, then closing the job ends what it started, and only after
// this body is the member lock_ released. The next holder of the desktop thus doesn't meet this
// run's windows.
ProgramRun::~ProgramRun() {
    if (process_) {
        if (Running()) {
            ::TerminateProcess(process_, 0xDEAD);
            ::WaitForSingleObject(process_, 5000);
        }
        ::CloseHandle(process_);
    }
    if (job_) ::CloseHandle(job_);  // ends anything the program started
}

bool ProgramRun::Running() const { return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Hidden windows are included, so callers that need what the user sees must check visibility
// themselves.
std::vector<HWND> TopLevelWindowsOf(DWORD processId) {
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM param) noexcept -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowClassName(HWND window) {
    wchar_t name[256];
    const int n = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, n > 0 ? n : 0);
}

// Sends the messages itself, because GetWindowTextW doesn't fetch the text of a control in another
// process. The call waits for the other program's answer, so it blocks while that program handles
// no messages.
std::wstring WindowText(HWND window) {
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT n = ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator and any rest, as the text may have become shorter between the two
    // messages.
    text.resize(static_cast<std::size_t>(n));
    return text;
}

HWND ProgramRun::FindWindowOfClass(std::wstring_view className) const {
    for (HWND window : TopLevelWindowsOf(processId_))
        if (WindowClassName(window) == className) return window;
    return nullptr;
}

// Also true once the program has ended, since its windows went with it.
bool ProgramRun::WaitUntilNoWindow(std::wstring_view className, std::chrono::milliseconds timeout) const {
    return PollUntil(timeout, [&] { return FindWindowOfClass(className) == nullptr; });
}

HWND ProgramRun::WaitUntilStarted(std::chrono::milliseconds timeout) const {
    HWND window = WaitForWindow(L"Vantrel", timeout);
    if (window == nullptr) {
        // What the start stopped at instead (a question, a notice), for the failure's output.
        std::string shown;
        for (HWND other : TopLevelWindowsOf(processId_)) {
            if (!::IsWindowVisible(other)) continue;
            std::wstring text = WindowClassName(other) + L" \"" + WindowText(other) + L"\" " + ChildTexts(other);
            // Keeps each window's report on one line of the output.
            std::replace(text.begin(), text.end(), L'\n', L'|');
            shown += " [" + base::Utf16ToUtf8(base::AsUtf16(text)) + "]";
        }
        std::fprintf(stderr, "[ NO WINDOW] no main window within %lld ms; %s; visible windows:%s\n",
                     static_cast<long long>(timeout.count()), Running() ? "still running" : "ended",
                     shown.empty() ? " none" : shown.c_str());
        return nullptr;
    }
    // The main window can exist while the start-up window is still up, so this second wait
    // follows, with the full timeout again: the call can take twice the given time. The notice is
    // looked for in every round because it may appear at any moment of the start.
    const bool started = PollUntil(timeout, [&] {
        DismissMissingConfigWindowNotice();
        return FindWindowOfClass(L"Vantrel.Startup") == nullptr || !Running();
    });
    return started && FindWindowOfClass(L"Vantrel.Startup") == nullptr ? window : nullptr;
}

// Reads a string resource in one given language without running the program; empty if the file,
// the language or the string is missing. Strings lie in blocks of sixteen, numbered from 1: id 846
// is in block 846 / 16 + 1 = 53, after 846 % 16 = 14 others. Each is a length unit followed by
// that many characters with no terminator, and unused ones have length 0, so the skip works for
// them too.
std::wstring ProgramStringText(const std::wstring& exePath, unsigned id, LANGID language) {
    HMODULE module = ::LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::wstring text;
    if (HRSRC block = ::FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language)) {
        if (const auto* units = static_cast<const wchar_t*>(::LockResource(::LoadResource(module, block)))) {
            // Sixteen counted strings; skip to the one asked for.
            for (unsigned i = 0; i < id % 16; ++i) units += 1 + *units;
            // Copied here because the units lie in the mapped file, which FreeLibrary takes away.
            text.assign(units + 1, *units);
        }
    }
    ::FreeLibrary(module);
    return text;
}

bool ProgramRun::DismissMissingConfigWindowNotice() const {
    // The notice's first sentence in English and in the user's language, from the program's own table:
    // read once, since start-up polls for the notice.
    if (noticeFirstLines_.empty()) {
        constexpr unsigned kConfigWindowMissingText = 846;
        // The English line is there even if the program's table can't be read. It also makes the
        // list non-empty, so the lookup isn't tried again for this run.
        noticeFirstLines_.push_back(L"The configuration window isn't in this folder.");
        wchar_t image[MAX_PATH];
        DWORD length = MAX_PATH;
        if (::QueryFullProcessImageNameW(process_, 0, image, &length)) {
            const std::wstring localized = ProgramStringText(image, kConfigWindowMissingText, ::GetUserDefaultUILanguage());
            // An empty line must not get in: it would be found in any text, and every visible
            // dialog would be taken for the notice.
            if (!localized.empty()) noticeFirstLines_.push_back(localized.substr(0, localized.find(L'\n')));
        }
    }
    const std::vector<std::wstring>& firstLines = noticeFirstLines_;
    for (HWND window : TopLevelWindowsOf(processId_)) {
        if (WindowClassName(window) != L"#32770" || !::IsWindowVisible(window)) continue;
        const std::wstring texts = ChildTexts(window);
        if (std::none_of(firstLines.begin(), firstLines.end(),
                         [&](const std::wstring& line) { return texts.find(line) != std::wstring::npos; }))
            continue;
        // True means that the click was posted; the box may still be open for a moment.
        return PressButton(window, IDOK);
    }
    return false;
}

// WM_NULL asks for nothing, so an answer only shows that the window's thread handles messages. A
// window that Windows already regards as hung fails without the full wait.
bool ProgramRun::Responds(HWND window, std::chrono::milliseconds timeout) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, static_cast<UINT>(timeout.count()),
                                 &result) != 0;
}

HWND ProgramRun::WaitForWindow(std::wstring_view className, std::chrono::milliseconds timeout) const {
    HWND found = nullptr;
    PollUntil(timeout, [&] {
        for (HWND window : TopLevelWindowsOf(processId_))
            if (WindowClassName(window) == className) {
                found = window;
                return true;
            }
        // Ends the wait early, as a program that has ended will show no more windows; the result
        // then stays null.
        return !Running();
    });
    return found;
}

std::optional<MessageBoxInfo> ProgramRun::WaitForMessageBox(std::chrono::milliseconds timeout) const {
    HWND dialog = nullptr;
    PollUntil(timeout, [&] {
        // Only visible dialogs count, since a dialog exists for a moment before it is shown and
        // filled.
        for (HWND window : TopLevelWindowsOf(processId_))
            if (WindowClassName(window) == L"#32770" && ::IsWindowVisible(window)) {
                dialog = window;
                return true;
            }
        return !Running();
    });
    if (!dialog) return std::nullopt;
    MessageBoxInfo info;
    info.window = dialog;
    info.caption = WindowText(dialog);
    std::vector<HWND> children;
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM param) noexcept -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    // The program's boxes put the heading (or callout) and the text in Static controls of their own; the
    // system box has one text control beside an empty icon. The visible texts, in order, joined by a
    // blank line, read the same either way.
    for (HWND child : children) {
        const std::wstring cls = WindowClassName(child);
        if (cls == L"Button") {
            // The id is the one PressButton takes.
            info.buttons.push_back({::GetDlgCtrlID(child), WindowText(child)});
        } else if (cls == L"Static" && ::IsWindowVisible(child)) {
            const std::wstring text = WindowText(child);
            if (text.empty()) continue;
            if (!info.text.empty()) info.text += L"\n\n";
            info.text += text;
        }
    }
    return info;
}

// Only posts the click, so wait for its effect afterwards, for example with WaitForExit or
// WaitUntilNoWindow. False if the dialog has no such button.
bool ProgramRun::PressButton(HWND dialog, int buttonId) {
    HWND button = ::GetDlgItem(dialog, buttonId);
    if (!button) return false;
    // A click as the dialog would get it from the button; posted so a busy program never blocks us.
    return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

bool ProgramRun::PostClose(HWND window) { return ::PostMessageW(window, WM_CLOSE, 0, 0) != 0; }

// nullopt means that the program was still running when the time was up; it is left running.
std::optional<DWORD> ProgramRun::WaitForExit(std::chrono::milliseconds timeout) const {
    if (::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
}

// Takes in nested and hidden controls as well, each text followed by a line break, so the result
// suits searching rather than comparing with what is on screen.
std::wstring ChildTexts(HWND window) {
    std::wstring texts;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM param) -> BOOL {
            *reinterpret_cast<std::wstring*>(param) += WindowText(child) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

}  // namespace vn::testing
