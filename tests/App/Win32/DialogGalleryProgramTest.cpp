// The dialog gallery end to end: Vantrel.exe started with the capture options writes one PNG per script
// dialog state, theme and culture, the table and "done.txt", and exits; an output folder it cannot write
// to makes it exit with 1.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Harness/ProgramHarness.h"

namespace vn::testing {
namespace {

// Clears the path but does not create it: the capture cases leave that to the program, and the
// blocker case puts a file there instead.
std::filesystem::path FreshFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path folder = std::filesystem::path(temp) / name;
    // With an error code remove_all does not throw; a path that is not there is no error either.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return folder;
}

// How many different colours a row of the picture holds (text and buttons give many).
std::size_t ColoursIn(HBITMAP bitmap) {
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // A bitmap has to be out of the device context before others can use it, so the former one is
    // selected back before the context is deleted. The caller still owns the bitmap.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    std::set<COLORREF> colours;
    // Every third pixel in both directions is enough and keeps the slow GetPixel calls down: a 400
    // x 300 picture takes 134 x 100 reads.
    for (int y = 0; y < info.bmHeight; y += 3)
        for (int x = 0; x < info.bmWidth; x += 3) colours.insert(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return colours.size();
}

// Vantrel.exe run as the gallery with the given options: its exit code, or nothing when it did not start
// or end in time.
std::optional<DWORD> RunGallery(const std::wstring& options) {
    // Each run gets its own installation, which lives until the function returns and so outlasts
    // the wait for the program's exit.
    PortableInstall install;
    if (!install.Ready()) return std::nullopt;
    auto run = ProgramRun::Start(install.ExePath(), options);
    if (!run) return std::nullopt;
    return run->WaitForExit(120s);
}

std::wstring CaptureInto(const wchar_t* filter, const std::filesystem::path& out) {
    // The folder is quoted because the temporary path may hold spaces. The filter is not, so it
    // must be a single word.
    return L"--dialog-gallery=capture --dialog-gallery-filter=" + std::wstring(filter) + L" --dialog-gallery-out=\"" +
           out.wstring() + L"\"";
}

TEST(DialogGalleryProgram, CapturesTheScriptDialogsInBothThemes) {
    DesktopLock desktop;
    const std::filesystem::path out = FreshFolder(L"vn-gallery-out");
    EXPECT_EQ(RunGallery(CaptureInto(L"script", out)), std::optional<DWORD>(0));
    EXPECT_EQ(ReadSharedFile((out / L"done.txt").wstring()), std::optional<std::string>("18 captured\n"));
    const auto table = ReadSharedFile((out / L"shots.tsv").wstring());
    ASSERT_TRUE(table);
    // rfind from position 0 can match only at the very start, so 0 means that the header is the
    // first line of the table.
    EXPECT_EQ(table->rfind("dialog\tstate\ttheme\tculture\tfile\n", 0), 0u);
    EXPECT_NE(table->find("script-input\tshort\tlight\ten-US\tscript-input-short-light-en-US.png\n"), std::string::npos);
    int pictures = 0;
    for (const auto& file : std::filesystem::directory_iterator(out)) {
        // The table and done.txt lie in the same folder and are not pictures.
        if (file.path().extension() != L".png") continue;
        ++pictures;
        HBITMAP bitmap = scripting::LoadImageFileAsBitmap(base::AsUtf16(file.path().wstring()));
        ASSERT_NE(bitmap, nullptr) << file.path().string();
        BITMAP info{};
        ::GetObjectW(bitmap, sizeof info, &info);
        EXPECT_GE(info.bmWidth, 400) << file.path().string();
        // A blank picture would give a single colour; more than four shows that something was
        // drawn on the surface.
        EXPECT_GT(ColoursIn(bitmap), 4u) << file.path().string();
        ::DeleteObject(bitmap);
    }
    // Counts the files themselves, apart from the number that the program wrote into done.txt.
    EXPECT_EQ(pictures, 18);
}

// Shell dialogs: every state of the dialog in both themes.
TEST(DialogGalleryProgram, CapturesTheShellDialogs) {
    struct Case {
        const wchar_t* dialog;
        std::vector<std::string> states;
    };
    // Each state is captured once per theme, so done.txt must say 2 for the first dialog and 6 for
    // the second.
    const Case cases[] = {{L"ahk-missing", {"plain"}},
                          {L"portable-layer", {"ui-missing", "runtime-missing", "version-mismatch"}}};
    DesktopLock desktop;
    for (const Case& c : cases) {
        // The table is compared as bytes, so the wide dialog name is needed in UTF-8 as well.
        const std::string dialog = base::Utf16ToUtf8(base::AsUtf16(c.dialog));
        const std::filesystem::path out = FreshFolder((L"vn-gallery-" + std::wstring(c.dialog)).c_str());
        EXPECT_EQ(RunGallery(CaptureInto(c.dialog, out)), std::optional<DWORD>(0)) << dialog;
        EXPECT_EQ(ReadSharedFile((out / L"done.txt").wstring()),
                  std::optional<std::string>(std::to_string(2 * c.states.size()) + " captured\n"));
        const auto table = ReadSharedFile((out / L"shots.tsv").wstring());
        ASSERT_TRUE(table) << dialog;
        for (const std::string& state : c.states)
            for (const char* theme : {"light", "dark"}) {
                // The file name joins the other columns with dashes, as in
                // "ahk-missing-plain-light-en-US.png", and is itself the last column of the row.
                const std::string name = dialog + "-" + state + "-" + theme + "-en-US.png";
                EXPECT_NE(table->find(dialog + "\t" + state + "\t" + theme + "\ten-US\t" + name + "\n"), std::string::npos)
                    << *table;
            }
    }
}

TEST(DialogGalleryProgram, AnUnwritableFolderExitsWithOne) {
    DesktopLock desktop;
    // A plain file takes the place of the parent folder, so the folder "out" below it cannot be
    // created. The braces close the stream, so the file is complete before the program starts.
    const std::filesystem::path blocker = FreshFolder(L"vn-gallery-blocker");
    { std::ofstream(blocker) << "a file where the folder would go"; }
    EXPECT_EQ(RunGallery(CaptureInto(L"script-input", blocker / L"out") + L" --dialog-gallery-themes=light"),
              std::optional<DWORD>(1));
    std::error_code ignored;
    std::filesystem::remove(blocker, ignored);
}

TEST(DialogGalleryProgram, CaptureWithoutAnOutputFolderExitsWithOne) {
    DesktopLock desktop;
    // Capture mode needs a folder to write to; without that option the program must end with 1 and
    // not wait for anything.
    EXPECT_EQ(RunGallery(L"--dialog-gallery=capture"), std::optional<DWORD>(1));
}

}  // namespace
}  // namespace vn::testing
