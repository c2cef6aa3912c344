// The Clipboard builtins end to end: a Load body run by Vantrel.exe sets and reads text, HTML, RTF and
// a PNG, saves the clipboard, pastes into this test process's focused edit control, waits for the test's
// signal on the clipboard, restores, and copies the control's selection back, printing each check to
// the User stream's log. The test process plays the other program and reads the log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/UniqueHandle.h"
#include "Harness/ProgramHarness.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"
#include "PngFile.h"

namespace vn::testing {
namespace {

std::string LoadBodyConfig(std::string_view script) {
    config::Settings settings;
    settings.general.load_script_timeout_ms = 60000;
    settings.general.splash_display_duration_ms = 0;
    settings.general.type_text_inter_char_delay_ms = 0;
    for (config::GlobalEvent& event : settings.global_events) {
        if (event.kind != config::GlobalEventKind::Load) continue;
        event.enabled = true;
        event.body = config::MakeActionBody("script", script);
    }
    return config::SerializeConfig(settings);
}

std::wstring TempFolderPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, path);
    return std::wstring(path, length);
}

// The User stream's lines without their time stamps.
std::vector<std::string> LoggedLines(const wchar_t* name) {
    std::vector<std::string> lines;
    const std::wstring path = TempFolderPath() + name;
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return lines;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = bytes.substr(start, end - start);
        const std::size_t stampEnd = line.find("  ");
        lines.push_back(stampEnd == std::string::npos ? line : line.substr(stampEnd + 2));
    }
    return lines;
}

std::vector<std::string> PrintedLines() { return LoggedLines(L"Vantrel.PrintOutput.log"); }

// Both logs, for a failure's message.
std::string Logs() {
    std::string text = "printed:";
    for (const auto& line : LoggedLines(L"Vantrel.PrintOutput.log")) text += "\n  " + line;
    text += "\nsystem:";
    for (const auto& line : LoggedLines(L"Vantrel.SystemOutput.log")) text += "\n  " + line;
    return text;
}

bool SetClipboardText(const wchar_t* text) {
    bool placed = false;
    for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
        if (!::OpenClipboard(nullptr)) {
            ::Sleep(5);
            continue;
        }
        ::EmptyClipboard();
        const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(::GlobalLock(block), text, bytes);
        ::GlobalUnlock(block);
        placed = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        ::CloseClipboard();
    }
    return placed;
}

// A window with an edit control, on a thread of its own with its message loop.
class EditWindow {
public:
    EditWindow() : thread_([this] { Run(); }) {
        for (int i = 0; i < 500 && !ready_; ++i) ::Sleep(10);
    }
    ~EditWindow() {
        if (frame_ != nullptr) ::PostMessageW(frame_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND Frame() const { return frame_; }
    HWND Edit() const { return edit_; }
    // The frame is the foreground window and its thread's keyboard focus is the edit control: typed keys
    // land there.
    bool EditHasTheKeyboard() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetForegroundWindow() == frame_ &&
               ::GetGUIThreadInfo(::GetWindowThreadProcessId(frame_, nullptr), &info) && info.hwndFocus == edit_;
    }
    std::wstring Text() const {
        wchar_t text[256] = {};
        ::SendMessageW(edit_, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
        return text;
    }

private:
    // The frame hands the focus it gets to the edit control, as a dialog does: its activation comes on its
    // own thread whenever that thread gets to it, and the default handling would put the focus on the
    // frame itself, after whatever focus the test gave the edit control before.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_DESTROY) ::PostQuitMessage(0);
        if (message == WM_SETFOCUS) {
            if (HWND edit = ::GetWindow(window, GW_CHILD)) ::SetFocus(edit);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    void Run() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VantrelClipboardTestFrame";
        ::RegisterClassW(&windowClass);
        frame_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"clipboard target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   100, 100, 400, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
        edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 360, 30, frame_, nullptr,
                                  windowClass.hInstance, nullptr);
        ready_ = true;
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

// Script lines that place with `place`, read with `read` and print "<name> <placed> <read>". After each
// change the desktop's clipboard manager (Wine's, a clipboard history on Windows) opens the clipboard to
// take the new contents; on a busy machine it can hold it longer than the builtins' five tries, so each
// call is tried again for up to two seconds.
std::string PlaceAndRead(const char* name, const std::string& place, const std::string& read, const std::string& expected) {
    return "ok = " + place + ";\n"
           "for (n = 0; !ok && n < 40; n = n + 1) { UtilityWait(50); ok = " + place + "; }\n"
           "got = " + read + ";\n"
           "for (n = 0; !(got == " + expected + ") && n < 40; n = n + 1) { UtilityWait(50); got = " + read + "; }\n"
           "UtilityPrint(StringFormat(\"" + name + " {0} {1}\", ok, got));\n";
}

std::string ScriptText(const std::wstring& pngPath) {
    std::string path = base::Utf16ToUtf8(std::u16string(pngPath.begin(), pngPath.end()));
    std::string escaped;
    for (const char c : path) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return PlaceAndRead("text", "ClipboardSetText(\"e2e text\")", "ClipboardGetText()", "\"e2e text\"") +
           PlaceAndRead("html", "ClipboardSetHtml(\"<b>e2e</b>\")", "ClipboardGetHtml()", "\"<b>e2e</b>\"") +
           PlaceAndRead("rtf", "ClipboardSetRtf(\"{rtf1 e2e}\")", "ClipboardGetRtf()", "\"{rtf1 e2e}\"") +
           PlaceAndRead("png", "ClipboardLoadImage(\"" + escaped + "\")", "ClipboardHasFormat(ClipboardFormat.Image)",
                        "true") +
           "ok = ClipboardSetText(\"ready\");\n"
           "for (n = 0; !ok && n < 40; n = n + 1) { UtilityWait(50); ok = ClipboardSetText(\"ready\"); }\n"
           "UtilityPrint(StringFormat(\"ready {0}{1}\", ok, \"\"));\n"
           "focused = ClipboardGetText() == \"focused\";\n"
           "for (n = 0; !focused && n < 30; n = n + 1) { ClipboardWaitForChange(1000); focused = ClipboardGetText() == \"focused\"; }\n"
           "UtilityPrint(StringFormat(\"focused {0}{1}\", focused, \"\"));\n"
           "UtilityPrint(StringFormat(\"save {0}{1}\", ClipboardSave(), \"\"));\n"
           "UtilityPrint(StringFormat(\"paste {0}{1}\", ClipboardPasteReplacementText(\"pasted text\"), \"\"));\n"
           "landed = ClipboardGetText() == \"landed\";\n"
           "for (n = 0; !landed && n < 30; n = n + 1) { ClipboardWaitForChange(1000); landed = ClipboardGetText() == \"landed\"; }\n"
           "UtilityPrint(StringFormat(\"landed {0}{1}\", landed, \"\"));\n"
           "UtilityPrint(StringFormat(\"restore {0} {1}\", ClipboardRestore(), ClipboardGetText()));\n"
           "UtilityPrint(StringFormat(\"copy {0}{1}\", ClipboardCopySelection(30000), \"\"));\n";
}

TEST(ClipboardProgram, ALoadBodyUsesTheClipboardAndPastesIntoAndCopiesFromAnotherProgram) {
    DesktopLock desktop;
    ::DeleteFileW((TempFolderPath() + L"Vantrel.PrintOutput.log").c_str());
    ::DeleteFileW((TempFolderPath() + L"Vantrel.SystemOutput.log").c_str());
    EditWindow target;
    ASSERT_NE(target.Edit(), nullptr);

    PortableInstall install(LoadBodyConfig(ScriptText(L"placeholder")));
    ASSERT_TRUE(install.Ready());
    const std::wstring png = install.Folder().File(L"picture.png");
    ASSERT_TRUE(scripting::testing::WriteTransparentPng(png));
    ASSERT_TRUE(install.Folder().WriteFile(L"config.toml", LoadBodyConfig(ScriptText(png))));

    auto run = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(run);
    HWND window = run->WaitForWindow(L"Vantrel", 30s);
    ASSERT_NE(window, nullptr);

    // The script asks for the focus by placing "ready"; the test gives the edit control the focus and
    // answers on the clipboard. The script waits for each answer with ClipboardWaitForChange, looking
    // at the text after each change (an answer may come before its wait starts). The test answers once
    // the script has printed that it is done placing, not on seeing "ready": under Wine two processes
    // can have the clipboard open at once, so a placing can report failure though its text was placed,
    // and the script's next try would then overwrite an answer given in between.
    ASSERT_TRUE(Eventually([] { return std::ranges::count(PrintedLines(), std::string("ready true")) == 1; }, 30s, 10ms))
        << Logs();
    ASSERT_TRUE(BringToFront(target.Frame()));
    ASSERT_TRUE(Eventually([&] { return target.EditHasTheKeyboard(); }, 10s, 10ms));
    ASSERT_TRUE(SetClipboardText(L"focused"));

    // The paste lands; the test selects a text to copy and signals on the clipboard.
    EXPECT_TRUE(Eventually([&] { return target.Text() == L"pasted text"; }, 30s, 10ms)) << [&] {
        const std::wstring text = target.Text();
        return base::Utf16ToUtf8(std::u16string(text.begin(), text.end()));
    }();
    ::SendMessageW(target.Edit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"copy me"));
    ::SendMessageW(target.Edit(), EM_SETSEL, 0, -1);
    ASSERT_TRUE(SetClipboardText(L"landed"));

    const std::vector<std::string> expected{
        "text true e2e text", "html true <b>e2e</b>", "rtf true {rtf1 e2e}", "png true true", "ready true",
        "focused true",       "save true",            "paste true",          "landed true",   "restore true focused",
        "copy copy me"};
    EXPECT_TRUE(Eventually([&] { return PrintedLines().size() >= expected.size(); }, 60s, 20ms));
    EXPECT_EQ(PrintedLines(), expected) << Logs();
    ASSERT_TRUE(ProgramRun::PostClose(window));
    EXPECT_EQ(run->WaitForExit(20s), 0u);
}

}  // namespace
}  // namespace vn::testing
