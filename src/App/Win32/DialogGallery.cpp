// The dialog gallery: every dialog of the program in its sample states, shown for a person to look at or
// captured into PNG files for every requested theme and culture, instead of running the program.
#include "App/Win32/DialogGallery.h"

#include <windows.h>
#include <dwmapi.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Win32/DialogGalleryCatalogue.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Presentation/Dialogs/DialogGallerySettings.h"

namespace vn::app::dialogs {
namespace {

std::vector<std::u16string> CommandLineArguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    // The array and its strings share one allocation, so they are copied out before the single
    // LocalFree. Index 0 is skipped because it holds the program's name.
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(base::ToUtf16(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

// The command line's option, else the environment variable when it holds 1 to 2,047 characters.
std::u16string ReadGallerySetting(std::u16string_view name) {
    if (auto option = FindGalleryOption(CommandLineArguments(), name)) return std::move(*option);
    wchar_t value[2048];
    const DWORD length = ::GetEnvironmentVariableW(base::ToWide(name).c_str(), value, 2048);
    // A value that fits returns its length without the terminator; one that does not returns the
    // size needed with it. A value of 2,048 characters thus returns 2,049 and is rejected, so the
    // unfilled buffer is not read.
    if (length == 0 || length >= 2048) return {};
    return base::ToUtf16(std::wstring_view(value, length));
}

// Writes the bytes, replacing the file; false when it could not be written whole.
bool WriteGalleryFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a full disk may show up only here; the state is tested
    // afterwards for that reason.
    file.close();
    return file.good();
}

// Wine's WM_PRINT leaves the child controls out, so the dialog is read from the screen: brought on
// screen topmost without activation, redrawn, given one pass of its messages and the compositor a flush.
bool CaptureDialogClient(HWND dialog, const std::filesystem::path& file) {
    WINDOWINFO info{};
    // GetWindowInfo needs the structure's size filled in before the call.
    info.cbSize = sizeof info;
    if (!::GetWindowInfo(dialog, &info)) return false;
    const int width = info.rcClient.right - info.rcClient.left;
    const int height = info.rcClient.bottom - info.rcClient.top;
    if (width <= 0 || height <= 0 || info.rcWindow.right <= info.rcWindow.left || info.rcWindow.bottom <= info.rcWindow.top)
        return false;
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DwmFlush();
    // Handling the messages may have moved the dialog, so its position is read again for the copy.
    // The bitmap keeps the width and height measured first.
    if (!::GetWindowInfo(dialog, &info)) return false;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    bool saved = false;
    if (memory && bitmap) {
        // The bitmap must be out of the device context before its pixels are read for saving, so
        // the previous object is selected back first.
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        const bool copied =
            ::BitBlt(memory, 0, 0, width, height, screen, info.rcClient.left, info.rcClient.top, SRCCOPY) != FALSE;
        ::SelectObject(memory, old);
        if (copied)
            saved = scripting::SaveBitmapToImageFile(bitmap, base::AsUtf16(file.wstring()), scripting::ImageFileFormat::Png);
    }
    if (bitmap) ::DeleteObject(bitmap);
    if (memory) ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return saved;
}

}  // namespace

// Runs in three stages: read the settings, show each accepted state once per culture and theme,
// then write the results. Show mode ends before the last stage and writes no files. When no
// gallery is requested, exitCode is left untouched.
bool RunDialogGalleryIfRequested(int& exitCode) {
    const GalleryMode mode = ParseGalleryMode(ReadGallerySetting(u"VN_DIALOG_GALLERY"));
    if (mode == GalleryMode::None) return false;
    exitCode = 0;
    const bool capture = mode == GalleryMode::Capture;
    const std::u16string outText = ReadGallerySetting(u"VN_DIALOG_GALLERY_OUT");
    const std::filesystem::path out(base::ToWide(outText));
    if (capture) {
        // A capture without an output folder fails at once with exit code 1, before a dialog is
        // shown.
        if (outText.empty()) {
            exitCode = 1;
            return true;
        }
        // Old result files are removed so that a done.txt or error.txt found later belongs to this
        // run. Errors are ignored here because a folder that could not be created makes the later
        // writes fail, which sets the exit code.
        std::error_code ignored;
        std::filesystem::create_directories(out, ignored);
        std::filesystem::remove(out / L"done.txt", ignored);
        std::filesystem::remove(out / L"error.txt", ignored);
    }
    const std::vector<std::u16string> filter = SplitGalleryList(ReadGallerySetting(u"VN_DIALOG_GALLERY_FILTER"));
    std::vector<std::u16string> themes = SplitGalleryList(ReadGallerySetting(u"VN_DIALOG_GALLERY_THEMES"));
    // With both defaults each accepted state is shown twice: light and dark, in one culture.
    if (themes.empty()) themes = {u"light", u"dark"};
    std::vector<std::u16string> cultures = SplitGalleryList(ReadGallerySetting(u"VN_DIALOG_GALLERY_CULTURES"));
    if (cultures.empty()) cultures = {u"en-US"};
    GalleryFontSizeOverride() = ParseGalleryFontSize(ReadGallerySetting(u"VN_DIALOG_GALLERY_FONT_PT"));
    GalleryCaptureMode() = capture;

    // One catalogue serves all cultures, because its entries load their localized strings when
    // shown and not when the list is built.
    const std::vector<GalleryState> catalogue = Catalogue();
    std::string table(kGalleryTableHeader);
    std::string errors;
    int captured = 0;
    for (const std::u16string& culture : cultures) {
        base::SelectUiLanguage(culture);
        for (const std::u16string& theme : themes) {
            GalleryThemeOverride() = GalleryThemeIsDark(theme);
            for (const GalleryState& entry : catalogue) {
                if (!GalleryFilterAccepts(filter, entry.dialog)) continue;
                const std::u16string fileName = GalleryFileName(entry.dialog, entry.state, theme, culture);
                // In a capture run this stays false until the hook has saved an image, so a dialog
                // that never appears is listed as an error.
                bool succeeded = !capture;
                // The hook refers to local variables of this loop, so it must not outlive the
                // iteration.
                DialogHost::SetCaptureHook([&](DialogHost& host) {
                    // A dialog opened from within this one is not captured.
                    DialogHost::SetCaptureHook({});
                    // The state is prepared before the capture, so typed text and a pressed OK are
                    // visible in the image.
                    if (entry.prepare) entry.prepare(host);
                    if (!capture) return;
                    succeeded = CaptureDialogClient(host.Window(), out / base::ToWide(fileName));
                    ::EndDialog(host.Window(), IDCANCEL);
                });
                entry.show();
                // Clears the hook when no dialog consumed it; otherwise the next dialog would call
                // it with references to variables that are gone.
                DialogHost::SetCaptureHook({});
                if (!capture) continue;
                if (succeeded) {
                    ++captured;
                    table += GalleryTableLine(entry.dialog, entry.state, theme, culture, fileName);
                } else {
                    errors += base::Utf16ToUtf8(fileName) + '\n';
                }
            }
        }
    }
    // These overrides are shared beyond this function, so they are put back before either mode
    // returns.
    GalleryThemeOverride().reset();
    GalleryFontSizeOverride().reset();
    GalleryCaptureMode() = false;
    if (!capture) return true;
    // A table or result file that cannot be written is a failed run, not a silent success.
    bool written = WriteGalleryFile(out / L"shots.tsv", table);
    if (!errors.empty()) {
        // The write comes first in the condition, so error.txt is attempted even if the table
        // could not be written. One failed state is enough for exit code 1, though the successful
        // images and their table lines remain.
        written = WriteGalleryFile(out / L"error.txt", "capture failed:\n" + errors) && written;
        exitCode = 1;
    } else {
        written = WriteGalleryFile(out / L"done.txt", std::to_string(captured) + " captured\n") && written;
    }
    if (!written) exitCode = 1;
    return true;
}

}  // namespace vn::app::dialogs
