// Vantrel.exe in another language, chosen with culture_override: the console's title, tabs and toolbar
// read in that language. The expected texts come from the program's own string table for that language,
// not from literals here. (The tray menu takes its texts through the same loader; Wine cannot read
// another process's menu, so it is not read here.)
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <string>
#include <vector>

#include "App/Win32/ConsoleDriving.h"
#include "App/Win32/ProgramSettingsSupport.h"
#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Storage/ConfigStore.h"
#include "Support/Eventually.h"

namespace vn::testing {
namespace {

using base::StringId;

// The executable's texts in one language.
class ProgramStrings {
public:
    explicit ProgramStrings(std::wstring exePath) : exePath_(std::move(exePath)) {}
    std::wstring Text(StringId id, LANGID language) const {
        return ProgramStringText(exePath_, static_cast<unsigned>(id), language);
    }

private:
    std::wstring exePath_;
};

// Every button text of a toolbar of another process, read through a buffer in that process's memory
// (the toolbar writes its answers where the pointer says).
std::vector<std::wstring> RemoteButtonTexts(HWND toolbar) {
    std::vector<std::wstring> texts;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(toolbar, &processId);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return texts;
    constexpr SIZE_T kBytes = 1024;
    void* remote = ::VirtualAllocEx(process, nullptr, kBytes, MEM_COMMIT, PAGE_READWRITE);
    const auto count = static_cast<int>(::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int index = 0; remote && index < count; ++index) {
        TBBUTTON button{};
        SIZE_T read = 0;
        if (!::SendMessageW(toolbar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(remote)) ||
            !::ReadProcessMemory(process, remote, &button, sizeof button, &read))
            continue;
        const LRESULT length = ::SendMessageW(toolbar, TB_GETBUTTONTEXTW, button.idCommand, reinterpret_cast<LPARAM>(remote));
        std::vector<wchar_t> local(kBytes / sizeof(wchar_t), L'\0');
        if (length > 0 && length < static_cast<LRESULT>(local.size()) &&
            ::ReadProcessMemory(process, remote, local.data(), kBytes, &read))
            texts.emplace_back(local.data(), static_cast<std::size_t>(length));
    }
    if (remote) ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return texts;
}

// Every button text of every toolbar of the console.
std::vector<std::wstring> ToolbarTexts(HWND console) {
    std::vector<std::wstring> texts;
    for (HWND toolbar : ChildrenOfClass(console, TOOLBARCLASSNAMEW)) {
        const std::vector<std::wstring> more = RemoteButtonTexts(toolbar);
        texts.insert(texts.end(), more.begin(), more.end());
    }
    return texts;
}

TEST(LanguagesProgram, TheConsoleSpeaksTheChosenLanguage) {
    DesktopLock desktop;
    const struct {
        const char* culture;
        LANGID language;
    } kCultures[] = {{"de-DE", 0x0407}, {"ja-JP", 0x0411}, {"ar-SA", 0x0401}};
    for (const auto& row : kCultures) {
        SCOPED_TRACE(row.culture);
        config::Settings settings = QuietProgramSettings();
        settings.general.culture_override = row.culture;
        PortableInstall install(config::SerializeConfig(settings));
        ASSERT_TRUE(install.Ready());
        const ProgramStrings strings(install.ExePath());
        const auto expected = [&](StringId id) {
            const std::wstring text = strings.Text(id, row.language);
            EXPECT_FALSE(text.empty()) << static_cast<unsigned>(id);
            return text;
        };

        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(WindowText(console), expected(StringId::ConsoleWindowTitle));
        EXPECT_NE(WindowText(console), base::ToWide(base::EnglishText(StringId::ConsoleWindowTitle)));
        const std::vector<std::wstring> buttons = ToolbarTexts(console);
        for (const StringId id : {StringId::ConsoleTabSystem, StringId::ConsoleTabUser, StringId::ConsoleTabScript,
                                  StringId::ConsoleToolbarExecute, StringId::ConsoleToolbarHideConsole}) {
            const std::wstring text = expected(id);
            EXPECT_NE(std::find(buttons.begin(), buttons.end(), text), buttons.end()) << base::Utf16ToUtf8(base::AsUtf16(text));
        }

        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(30s), 0u);
    }
}

// The script editor's call tip of WindowSetAlpha in English, German, Japanese and Arabic. Wine cannot
// hand out the text Scintilla draws, so the tip's size tells that another text is drawn; what each text
// is, the documentation table test checks against the translation files.
TEST(LanguagesProgram, TheEditorsCallTipShowsTheDocumentationInTheChosenLanguage) {
    DesktopLock desktop;
    const char* cultures[] = {"", "de-DE", "ja-JP", "ar-SA"};
    std::optional<RECT> tips[std::size(cultures)];
    for (std::size_t i = 0; i < std::size(cultures); ++i) {
        SCOPED_TRACE(cultures[i]);
        config::Settings settings = QuietProgramSettings();
        settings.general.culture_override = cultures[i];
        PortableInstall install(config::SerializeConfig(settings));
        ASSERT_TRUE(install.Ready());
        for (const wchar_t* dll : {L"Scintilla.dll", L"Lexilla.dll"})
            ASSERT_TRUE(::CopyFileW((TestBinaryFolder() + L"\\" + dll).c_str(), install.Folder().File(dll).c_str(), FALSE));
        std::optional<ProgramRun> run;
        HWND mainWindow = nullptr;
        HWND console = nullptr;
        StartWithConsole(install, run, mainWindow, console);
        ASSERT_NE(console, nullptr);
        ::SendMessageW(console, WM_COMMAND, 2015, 0);  // the Script tab
        const std::vector<HWND> editors = ChildrenOfClass(console, L"Scintilla");
        ASSERT_EQ(editors.size(), 1u);
        ASSERT_TRUE(BringToFront(console));
        ASSERT_TRUE(ClickInto(editors[0]));
        // The completion list, then its choice, which shows the call tip.
        ASSERT_TRUE(TypeText(L"WindowSetAlph"));
        ASSERT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"ListBoxX"); }, 5s, 20ms));
        ASSERT_TRUE(PressKey(VK_RETURN));
        ASSERT_TRUE(Eventually([&] { return VisibleWindowOfClass(*run, L"CallTip"); }, 5s, 20ms));
        RECT rect{};
        ::GetWindowRect(run->FindWindowOfClass(L"CallTip"), &rect);
        tips[i] = rect;
        ASSERT_TRUE(PressKey(VK_ESCAPE));
        ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
        EXPECT_EQ(run->WaitForExit(20s), 0u);
    }
    for (std::size_t i = 1; i < std::size(cultures); ++i) {
        ASSERT_TRUE(tips[0] && tips[i]) << cultures[i];
        EXPECT_TRUE(tips[0]->right - tips[0]->left != tips[i]->right - tips[i]->left ||
                    tips[0]->bottom - tips[0]->top != tips[i]->bottom - tips[i]->top)
            << cultures[i];
    }
}

// The already-running box captured by the dialog gallery in each of the nine languages: one picture each,
// and no failure.
TEST(LanguagesProgram, TheGalleryDrawsAMessageBoxInEveryLanguage) {
    DesktopLock desktop;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path out = std::filesystem::path(temp) / L"vn-gallery-languages";
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const std::wstring cultures = L"ar-SA,de-DE,es-MX,fr-FR,ja-JP,ko-KR,pt-BR,ru-RU,zh-CN";
    auto run = ProgramRun::Start(install.ExePath(), L"--dialog-gallery=capture --dialog-gallery-filter=already-running "
                                                    L"--dialog-gallery-themes=light --dialog-gallery-cultures=" +
                                                        cultures + L" --dialog-gallery-out=\"" + out.wstring() + L"\"");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->WaitForExit(120s), std::optional<DWORD>(0));
    EXPECT_EQ(ReadSharedFile((out / L"done.txt").wstring()), std::optional<std::string>("9 captured\n"));
    EXPECT_FALSE(std::filesystem::exists(out / L"error.txt"));
    for (const wchar_t* culture : {L"ar-SA", L"de-DE", L"es-MX", L"fr-FR", L"ja-JP", L"ko-KR", L"pt-BR", L"ru-RU", L"zh-CN"})
        EXPECT_TRUE(std::filesystem::exists(out / (L"already-running-plain-light-" + std::wstring(culture) + L".png")))
            << base::Utf16ToUtf8(base::AsUtf16(culture));
}

// The face a Japanese, Korean or Chinese dialog, the console's labels and the editor's call tips are
// drawn in has a glyph for every character of the program's already-running message in that language,
// and of WindowSetAlpha's call tip texts.
TEST(LanguagesProgram, TheDialogFaceOfEachEastAsianLanguageHasEveryGlyphItsTextNeeds) {
    PortableInstall install;
    ASSERT_TRUE(install.Ready());
    const ProgramStrings strings(install.ExePath());
    const struct {
        const wchar_t* face;  // what the dialogs choose for the language in place of Segoe UI
        LANGID language;
    } kRows[] = {{L"Yu Gothic UI", 0x0411}, {L"Malgun Gothic", 0x0412}, {L"Microsoft YaHei UI", 0x0804}};
    HDC dc = ::CreateCompatibleDC(nullptr);
    for (const auto& row : kRows) {
        SCOPED_TRACE(base::Utf16ToUtf8(base::AsUtf16(row.face)));
        // The already-running message, then WindowSetAlpha's description and its alpha parameter's text.
        std::wstring text = strings.Text(StringId::SingleInstanceText, row.language);
        for (const unsigned documentation : {18144u, 18147u})
            text += ProgramStringText(install.ExePath(), documentation, row.language);
        ASSERT_FALSE(text.empty());
        HFONT font = ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, row.face);
        HGDIOBJ old = ::SelectObject(dc, font);
        std::vector<WORD> glyphs(text.size());
        ASSERT_EQ(::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                     GGI_MARK_NONEXISTING_GLYPHS),
                  text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << static_cast<unsigned>(text[i]);
        wchar_t chosen[LF_FACESIZE] = {};
        ::GetTextFaceW(dc, LF_FACESIZE, chosen);
        RecordProperty("face", base::Utf16ToUtf8(base::AsUtf16(chosen)));
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
    ::DeleteDC(dc);
}

// In the per-locale entries (Wine's user language from LC_ALL, named again in VN_TEST_LOCALE): a first
// start seeds the configuration with the example names in the user's language, and a second copy's
// already-running box speaks it too (mirrored in Arabic).
TEST(LanguagesProgramInLocale, ANewConfigurationAndTheSecondCopysBoxSpeakTheUsersLanguage) {
    const char* locale = std::getenv("VN_TEST_LOCALE");
    if (!locale) GTEST_SKIP() << "runs in the per-locale entries only";
    const struct {
        const char* culture;
        LANGID language;
        bool mirrored;
    } kLocales[] = {{"de-DE", 0x0407, false}, {"ja-JP", 0x0411, false}, {"ar-SA", 0x0401, true}};
    const auto* row = std::find_if(std::begin(kLocales), std::end(kLocales),
                                   [&](const auto& entry) { return std::string_view(entry.culture) == locale; });
    ASSERT_NE(row, std::end(kLocales)) << locale;

    PortableInstall install;  // no configuration: the first start seeds one
    ASSERT_TRUE(install.Ready());
    const ProgramStrings strings(install.ExePath());
    auto first = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(first);
    HWND mainWindow = first->WaitUntilStarted();
    ASSERT_NE(mainWindow, nullptr);
    const std::string seeded = install.Folder().ReadFile(L"config.toml").value_or("");
    for (const StringId id : {StringId::SeedActionCategoryExamples, StringId::SeedActionMinimizeWindow}) {
        const std::string name = base::Utf16ToUtf8(base::AsUtf16(strings.Text(id, row->language)));
        ASSERT_FALSE(name.empty());
        EXPECT_NE(seeded.find(name), std::string::npos) << name;
    }

    auto second = ProgramRun::Start(install.ExePath());
    ASSERT_TRUE(second);
    const auto box = second->WaitForMessageBox(20s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, strings.Text(StringId::SingleInstanceCaption, row->language));
    EXPECT_EQ(box->text, strings.Text(StringId::SingleInstanceText, row->language));
    EXPECT_NE(box->text, base::ToWide(base::EnglishText(StringId::SingleInstanceText)));
    EXPECT_EQ((::GetWindowLongPtrW(box->window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, row->mirrored);
    ASSERT_TRUE(ProgramRun::PressButton(box->window, IDOK));
    EXPECT_EQ(second->WaitForExit(10s), 0u);

    ASSERT_TRUE(ProgramRun::PostClose(mainWindow));
    EXPECT_EQ(first->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
