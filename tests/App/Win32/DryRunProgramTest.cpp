// A dry run end to end: the configuration window stand-in sends Vantrel.exe request 88 with a desktop of
// one monitor, two windows and a clipboard, and the reply tells what the script would have done; a
// script that reaches outside the sandbox is refused without touching anything, and an endless one is
// stopped and leaves the channel serving. A run that finds, activates, types into, clicks and pastes
// into a simulated window leaves the real windows, the clipboard and the cursor as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <cstdint>
#include <string>
#include <vector>

#include "App/Win32/ConfigWindowStandInSupport.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Storage/ConfigStore.h"

namespace vn::testing {
namespace {

// Request 88 as the window writes it, little-endian, strings as a u16 count of UTF-16 units.
class DryRunPayload {
public:
    // The writers return the payload itself, so a request reads as one chain in the order of its
    // fields. That order is the format: there are no names or tags between the fields.
    DryRunPayload& U8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    // Low byte first: 1040 is 0x0410 and goes out as 10 04.
    DryRunPayload& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    DryRunPayload& I32(std::int32_t value) {
        // Made unsigned first, so that a negative number is split into its two's complement bits;
        // -1 becomes FF FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        return U16(bits & 0xFFFF).U16(bits >> 16);
    }
    DryRunPayload& Text(std::string_view utf8) {
        const std::u16string text = base::Utf8ToUtf16(utf8);
        // The count is in UTF-16 units, not in bytes of the UTF-8 argument, and no terminator
        // follows. A text has to stay within 65535 units to fit the count.
        U16(static_cast<std::uint16_t>(text.size()));
        for (const char16_t unit : text) U16(unit);
        return *this;
    }
    DryRunPayload& Rect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        return I32(x).I32(y).I32(width).I32(height);
    }
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (const std::uint8_t byte : bytes_) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0xF];
        }
        return hex;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// The views do not own their text; the string literals used in this file live long enough for
// that.
struct RequestWindow {
    std::int32_t id;
    std::string_view title, className, executable;
    std::int32_t x, y, width, height;
};

// The script on one 1920 x 1080 monitor with two windows, the first focused, "hello" on the clipboard
// and the message-box answers.
std::string DryRunRequestHex(std::string_view script, const RequestWindow (&windows)[2],
                             std::initializer_list<std::uint8_t> answers = {}) {
    DryRunPayload payload;
    payload.Text(script).U8(1).U8(1);
    payload.Rect(0, 0, 1920, 1080).Rect(0, 0, 1920, 1040).Text("\\\\.\\DISPLAY1").U16(96);
    // The count of windows is fixed; the parameter takes an array of exactly two, so the loop
    // below cannot disagree with it.
    payload.U8(2);
    for (const RequestWindow& w : windows)
        payload.I32(w.id).Text(w.title).Text(w.className).Text(w.executable).Rect(w.x, w.y, w.width, w.height).U8(0).U8(0);
    // The window in front is named by its id, so it must be one of those just written. The count
    // of answers goes before them even when it is 0.
    payload.I32(windows[0].id).I32(windows[0].id).I32(500).I32(400).Text("hello").U8(static_cast<std::uint8_t>(answers.size()));
    for (const std::uint8_t answer : answers) payload.U8(answer);
    return payload.Hex();
}

// Notepad in front of Calculator.
std::string DryRunRequestHex(std::string_view script) {
    return DryRunRequestHex(script, {{101, "Untitled - Notepad", "Notepad", "notepad.exe", 100, 100, 800, 600},
                                     {102, "Calculator", "CalcFrame", "calc.exe", 300, 200, 400, 500}});
}

struct DecodedEffect {
    std::uint32_t time = 0;
    std::uint16_t line = 0;
    std::uint8_t kind = 0;
    std::string text;
};

struct DecodedDryRun {
    // Starts at a value that none of the cases expects, so a reply that was not decoded cannot
    // pass for a finished run, which is 0.
    std::uint8_t status = 0xFF;
    std::string error;
    std::uint16_t line = 0;
    std::vector<DecodedEffect> effects;
    // True only if decoding ended exactly at the end of the reply. The cases check it before they
    // trust the list of effects.
    bool wellFormed = false;
};

// Reads the fields strictly in the order of the reply. Those that no case looks at are still read,
// because everything behind them would shift otherwise.
DecodedDryRun DecodeDryRunReply(std::string_view hex) {
    ReplyFields fields(hex);
    DecodedDryRun reply;
    reply.status = fields.U8();
    // The count is read once, as the loop starts. A diagnostic has no fixed length: after ten
    // bytes comes a count of texts, and each of them has to be read to reach the next one.
    for (std::uint16_t diagnostics = fields.U16(); diagnostics > 0; --diagnostics) {
        (void)fields.U16();
        (void)fields.U32();
        (void)fields.U32();
        for (std::uint8_t arguments = fields.U8(); arguments > 0; --arguments) (void)fields.Text();
    }
    reply.error = fields.Text();
    reply.line = fields.U16();
    (void)fields.U8();  // truncated
    for (std::uint16_t effects = fields.U16(); effects > 0; --effects) {
        DecodedEffect effect;
        effect.time = fields.U32();
        effect.line = fields.U16();
        effect.kind = fields.U8();
        // State and flags take one byte each, the window and its four numbers four bytes each: 2 +
        // 5 * 4 = 22 bytes up to the text.
        for (int skipped = 0; skipped < 2 + 5 * 4; ++skipped) (void)fields.U8();  // state, flags, window, x, y, w, h
        effect.text = fields.Text();
        reply.effects.push_back(effect);
    }
    // Bytes left over would mean that the layout read here differs from the one written.
    reply.wellFormed = fields.AtEnd();
    return reply;
}

TEST(DryRunProgram, ADryRunActsOnTheSimulatedDesktopOnlyAndAnEndlessOneIsStopped) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    ASSERT_TRUE(install.Folder().WriteFile(L"keep.txt", "kept"));
    const std::string keep = base::Utf16ToUtf8(base::AsUtf16(install.Folder().File(L"keep.txt")));
    std::string deleteScript = "FileDelete(\"";
    // The path becomes a string literal of the script, where a backslash is written twice: C:\a
    // turns into C:\\a.
    for (const char c : keep) deleteScript += c == '\\' ? std::string("\\\\") : std::string(1, c);
    deleteScript += "\");\n";
    // Three requests go over one channel in turn: a run that finishes, one that is refused and one
    // that never ends. The second hello comes last on purpose, to find out whether the channel
    // still serves after the run was stopped.
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "hello 1 5\ntimeout 15000\n"
                                                  "send 88 " + DryRunRequestHex("UtilityWait(1500);\n"
                                                                                "UtilityPrint(\"x\");\n"
                                                                                "w = WindowWaitFor(\"notepad\", 1000);\n"
                                                                                "UtilityPrint(StringFromNumber(UtilityGetTickCount(), -1, true));\n") + "\n"
                                                  "send 88 " + DryRunRequestHex(deleteScript) + "\n"
                                                  "send 88 " + DryRunRequestHex("for (i = 0; true; i = i + 1) {\n}\n") + "\n"
                                                  "hello 1 5\n"
                                                  "mark done\n"));
    StartedLink link = StartAndOpen(install, "mark done");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");
    const std::vector<std::string> log = StandInLog(install.Folder());
    const std::vector<std::string> replies = RepliesTo(log, 88);
    // The replies are indexed below, so their number has to be right before going on.
    ASSERT_EQ(replies.size(), 3u) << Lines(log);

    const DecodedDryRun finished = DecodeDryRunReply(replies[0]);
    ASSERT_TRUE(finished.wellFormed) << replies[0];
    EXPECT_EQ(finished.status, 0) << finished.error;
    ASSERT_EQ(finished.effects.size(), 3u);
    const struct {
        std::uint8_t kind;
        std::uint16_t line;
        std::string text;
    } kEffects[] = {{12, 0, ""}, {11, 1, "x"}, {11, 3, "1500"}};  // lines counted from 0
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finished.effects[i].kind, kEffects[i].kind);
        EXPECT_EQ(finished.effects[i].time, 1500u);
        EXPECT_EQ(finished.effects[i].line, kEffects[i].line);
        EXPECT_EQ(finished.effects[i].text, kEffects[i].text);
    }

    const DecodedDryRun refused = DecodeDryRunReply(replies[1]);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.error, "FileDelete: not available in the sandbox");
    // The real file is read back: the error alone would not prove that nothing was deleted.
    EXPECT_EQ(install.Folder().ReadFile(L"keep.txt").value_or(""), "kept");

    const DecodedDryRun stopped = DecodeDryRunReply(replies[2]);
    EXPECT_EQ(stopped.status, 3);
    EXPECT_EQ(stopped.error, "the run went on too long and was stopped; a repeat that never ends is the usual cause");
    // One such reply belongs to the hello at the start and one to the hello at the end, so 1 would
    // mean that the channel fell silent after the endless script.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("reply 1 2 3 "); }), 2)
        << "the hello after the stopped run is answered";

    ASSERT_TRUE(ProgramRun::PostClose(link.mainWindow));
    EXPECT_EQ(link.run->WaitForExit(30s), 0u);
}

// What a dry run must leave as it was: a window of this process and its edit text, the clipboard, the
// cursor and the foreground window.
struct RealDesktop {
    std::wstring editText;
    std::wstring clipboardText;
    // Windows raises this number with each change of the clipboard, so a run that put the very
    // same text back would still be noticed.
    DWORD clipboardSequence = 0;
    POINT cursor{};
    HWND foreground = nullptr;
    RECT windowRect{};

    bool operator==(const RealDesktop& other) const {
        return editText == other.editText && clipboardText == other.clipboardText &&
               clipboardSequence == other.clipboardSequence && cursor.x == other.cursor.x && cursor.y == other.cursor.y &&
               foreground == other.foreground && std::memcmp(&windowRect, &other.windowRect, sizeof windowRect) == 0;
    }
};

std::wstring ClipboardText() {
    std::wstring text;
    // Another program may hold the clipboard. The marker keeps that apart from an empty clipboard;
    // the case checks the first reading for the real text, so two busy readings cannot pass as
    // equal.
    if (!::OpenClipboard(nullptr)) return L"<busy>";
    // The handle stays the clipboard's own: it is locked for the copy and must not be freed here.
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = units;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

bool PutClipboardText(std::wstring_view text) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    // SetClipboardData wants movable memory for this, and CF_UNICODETEXT ends at a null, hence the
    // extra unit.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    bool placed = false;
    if (auto* units = static_cast<wchar_t*>(::GlobalLock(block))) {
        std::copy(text.begin(), text.end(), units);
        units[text.size()] = L'\0';
        ::GlobalUnlock(block);
        // On success the system owns the block and it must not be touched again. On failure it is
        // still ours and is freed below.
        placed = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!placed) ::GlobalFree(block);
    ::CloseClipboard();
    return placed;
}

RealDesktop ReadRealDesktop(HWND window, HWND edit) {
    RealDesktop desktop;
    // Holds 255 units and the terminator; longer text would be cut, and a change behind that point
    // would go unnoticed.
    wchar_t buffer[256] = {};
    ::GetWindowTextW(edit, buffer, 256);
    desktop.editText = buffer;
    desktop.clipboardText = ClipboardText();
    desktop.clipboardSequence = ::GetClipboardSequenceNumber();
    ::GetCursorPos(&desktop.cursor);
    desktop.foreground = ::GetForegroundWindow();
    ::GetWindowRect(window, &desktop.windowRect);
    return desktop;
}

// Handles what is waiting and returns without blocking. The witness window belongs to this thread,
// so its messages are handled only while the thread pumps.
void PumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

TEST(DryRunProgram, ARunThatTypesClicksAndPastesActsOnTheSimulatedDesktopAndTheRealOneStaysAsItWas) {
    DesktopLock desktop;
    PortableInstall install(config::SerializeConfig(QuietProgramSettings()));
    ASSERT_TRUE(install.Ready());
    // The click at 800, 600 lies inside both rectangles, so which window it meets depends on their
    // order, and the script activates the second one first.
    const RequestWindow mail[2] = {{11, "Inbox - Mail", "MailFrame", "mail.exe", 0, 0, 1200, 800},
                                   {12, "notes.txt - Editor", "EditorFrame", "editor.exe", 300, 200, 1000, 700}};
    const std::string letter = DryRunRequestHex("w = WindowFindByTitle(\"notes.txt\");\n"
                                                "WindowSetActive(w);\n"
                                                "KeyboardTypeText(\"Dear \");\n"
                                                "MouseClick(800, 600, 0);\n"
                                                "c = ClipboardGetText();\n"
                                                "KeyboardSendKeys(\"^v\");\n",
                                                mail);
    // The one answer, 7, is IDNO: r becomes "No" and the branch with the print is skipped.
    const std::string question = DryRunRequestHex("r = UIShowMessageBox(\"Send it?\", \"Mail\", \"YesNo\", \"Question\");\n"
                                                  "if (r != \"No\") {\n"
                                                  "    UtilityPrint(r);\n"
                                                  "}\n",
                                                  mail, {7});
    ASSERT_TRUE(AddConfigWindow(install.Folder(), "hello 1 5\ntimeout 15000\nmark ready\nwait_file go.flag\n"
                                                  "send 88 " + letter + "\nsend 88 " + question + "\nmark done\n"));

    StartedLink link = StartAndOpen(install, "mark ready");
    ASSERT_NE(link.mainWindow, nullptr) << install.Folder().ReadFile(L"Vantrel.UI.log").value_or("");

    // A window of this process with text in an edit box, in the foreground; a clipboard and a cursor.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Dry run witness", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 140, 400,
                                    300, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"real text", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, window, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    ::SetForegroundWindow(window);
    // Clearly different from the "hello" of the simulated clipboard, so a mix-up of the two would
    // show.
    ASSERT_TRUE(PutClipboardText(L"real clipboard"));
    ::SetCursorPos(640, 360);
    // Messages from creating and activating the window are handled before the first snapshot, so
    // they cannot count as changes made by the run.
    PumpMessages();
    const RealDesktop before = ReadRealDesktop(window, edit);
    EXPECT_EQ(before.clipboardText, L"real clipboard");

    ASSERT_TRUE(install.Folder().WriteFile(L"go.flag", "go"));
    // Pumps on every poll. Without that, keys or clicks that reached the real window would sit in
    // its queue and the edit text would look untouched.
    const bool done = Eventually(
        [&] {
            PumpMessages();
            return HasLine(StandInLog(install.Folder()), "mark done");
        },
        60s, 50ms);
    ASSERT_TRUE(done) << Lines(StandInLog(install.Folder()));
    // Lets late input arrive before the second snapshot is taken.
    PumpMessages();
    const RealDesktop after = ReadRealDesktop(window, edit);
    EXPECT_TRUE(after == before);
    // The comparison above only shows that nothing changed; this pins the text itself, which was
    // not checked in the first snapshot.
    EXPECT_EQ(after.editText, L"real text");
    EXPECT_EQ(after.clipboardText, L"real clipboard");

    const std::vector<std::string> replies = RepliesTo(StandInLog(install.Folder()), 88);
    ASSERT_EQ(replies.size(), 2u);
    const DecodedDryRun typed = DecodeDryRunReply(replies[0]);
    ASSERT_TRUE(typed.wellFormed) << replies[0];
    EXPECT_EQ(typed.status, 0) << typed.error;
    const struct {
        std::uint8_t kind;
        std::uint16_t line;
    } kEffects[] = {{4, 1}, {5, 1}, {3, 2}, {6, 3}, {7, 3}, {4, 3}, {10, 5}, {3, 5}};
    ASSERT_EQ(typed.effects.size(), std::size(kEffects));
    for (std::size_t i = 0; i < std::size(kEffects); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(typed.effects[i].kind, kEffects[i].kind);
        EXPECT_EQ(typed.effects[i].line, kEffects[i].line);
    }
    EXPECT_EQ(typed.effects[2].text, "Dear ");
    // The script sends "^v"; the effect reports the key in upper case.
    EXPECT_EQ(typed.effects[6].text, "^V");
    // The simulated edit text after the paste: the typed "Dear " followed by the request's
    // clipboard, "hello".
    EXPECT_EQ(typed.effects[7].text, "Dear hello");

    const DecodedDryRun asked = DecodeDryRunReply(replies[1]);
    ASSERT_TRUE(asked.wellFormed) << replies[1];
    EXPECT_EQ(asked.status, 0) << asked.error;
    ASSERT_EQ(asked.effects.size(), 1u) << "the answer was \"No\": nothing printed";
    EXPECT_EQ(asked.effects[0].kind, 14);
    // The text of the effect is the title "Mail" followed by the message "Send it?".
    EXPECT_EQ(asked.effects[0].text, "MailSend it?");

    ::DestroyWindow(window);
    ASSERT_TRUE(ProgramRun::PostClose(link.mainWindow));
    EXPECT_EQ(link.run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
