// The dialog engine under Wine: real dialogs on worker threads, driven by keys sent with SendInput or
// by the capture hook from inside their modal loop.
#include "Presentation/Dialogs/Win32/DialogHost.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Presentation/Dialogs/DialogSettings.h"
#include "Presentation/Dialogs/LicenseTerms.h"
#include "Presentation/Dialogs/MessageBox.h"
#include "Presentation/Dialogs/Win32/DialogFonts.h"
#include "Presentation/Dialogs/Win32/EmbeddedFonts.h"
#include "Support/ManyThreadEnds.h"
#include "Support/SpinLatch.h"

namespace vn::app::dialogs {
namespace {

using namespace std::chrono_literals;

// A failed call leaves the zeroed buffer as it was and gives an empty string, which matches none
// of the class names compared here. A name longer than 63 characters would be cut.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// The extra character makes room for the terminator, and the second resize cuts the string to what
// was really copied. For a window of another thread in this process the text is fetched by a
// message, so that thread must be handling messages, as a dialog's modal loop does.
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The visible dialog of a thread, or null at the deadline.
HWND WaitForDialogOf(DWORD threadId, std::chrono::milliseconds timeout = 10s) {
    // The thread may not have created its dialog yet, so this polls. The steady clock keeps the
    // deadline unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        HWND found = nullptr;
        ::EnumThreadWindows(
            threadId,
            [](HWND window, LPARAM param) noexcept -> BOOL {
                // "#32770" is the system's window class for dialogs. A dialog that is still hidden
                // while it is being built is passed over and found in a later round.
                if (ClassOf(window) == L"#32770" && ::IsWindowVisible(window)) {
                    *reinterpret_cast<HWND*>(param) = window;
                    // Ends the enumeration at the first match; TRUE goes on to the next window.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        std::this_thread::sleep_for(20ms);
    }
    return nullptr;
}

// Runs work on a thread of its own and gives its id to the driver once it runs.
class DialogThread {
public:
    // Returns only once the new thread has stored its id, so that Id() can be used at once to look
    // for its windows. Zero can stand for "not started" because Windows gives no thread that id.
    explicit DialogThread(std::function<std::int64_t()> work)
        : thread_([this, work = std::move(work)] {
              threadId_ = ::GetCurrentThreadId();
              result_ = work();
              done_ = true;
          }) {
        while (threadId_ == 0) std::this_thread::yield();
    }
    // A test that returns early on a failed assertion still waits here for the work to end, so the
    // locals the work captured by reference outlive it, provided they were declared before this
    // object. Destroying a std::thread that is still joinable would end the program.
    ~DialogThread() {
        if (thread_.joinable()) thread_.join();
    }
    DWORD Id() const { return threadId_; }
    // Call this at most once, since joining a thread again throws. The result is read after the
    // join, when work has stored it.
    std::int64_t Join() {
        thread_.join();
        return result_;
    }

private:
    std::atomic<DWORD> threadId_{0};
    // A starting value that no test expects as a result.
    std::atomic<std::int64_t> result_{-100};
    std::atomic<bool> done_{false};
    // Declared last on purpose: members are initialised in order of declaration, and the thread
    // starts writing to the ones above as soon as it is constructed.
    std::thread thread_;
};

// One holder shared by the scope and the source it installs; the source runs on the dialog's
// thread, so it cannot rely on anything local to the test's thread.
std::shared_ptr<const config::Settings>& TestSettings() {
    static std::shared_ptr<const config::Settings> settings;
    return settings;
}

// Dialogs of this scope read settings with the given theme.
class ScopedTheme {
public:
    // The settings are stored before the source that hands them out is installed. Create the scope
    // before the dialog's thread so that the dialog finds the theme when it opens.
    explicit ScopedTheme(config::Theme theme) {
        auto settings = std::make_shared<config::Settings>();
        settings->general.theme = theme;
        TestSettings() = settings;
        SetDialogSettingsSource([] { return TestSettings(); });
    }
    // The source goes first, then the settings it would return. The dialog's thread should have
    // ended by then.
    ~ScopedTheme() {
        SetDialogSettingsSource(nullptr);
        TestSettings().reset();
    }
};

// Threads that set a capture hook, and cleared it or not, end without touching their dialog state again:
// under the Windows toolchain a thread's storage is gone before its objects' destructors run.
TEST(DialogHost, ThreadsThatSetACaptureHookEndCleanly) {
    // Shared by all the threads, so even counts clear the hook and odd ones leave it set,
    // whichever thread draws them.
    std::atomic<int> thread{0};
    vn::testing::RunOnManyThreadsThatEnd([&] {
        const std::string held(100, 'h');  // a capture the hook's copy must own
        DialogHost::SetCaptureHook([held](DialogHost&) { (void)held; });
        // Every other thread clears it, as the gallery does; the rest end with it set (its copy stays behind).
        if (++thread % 2 == 0) DialogHost::SetCaptureHook({});
    }, 100, 8);
}

// A default of 0 matches no button, so Enter takes the first one, Yes. Esc gives the cancel result
// of the set, which for a lone OK button is OK.
TEST(DialogHost, MessageBoxesAnswerEnterAndEsc) {
    const struct {
        const char* name;
        MessageBoxButtonSet set;
        std::uint32_t defaultButton;
        WORD key;
        int expected;
    } kRows[] = {
        {"set 2, Esc", MessageBoxButtonSet::YesNo, 0, VK_ESCAPE, kResultNo},
        {"set 6, Esc", MessageBoxButtonSet::Close, 0, VK_ESCAPE, kResultClose},
        {"set 2, Enter on the default No", MessageBoxButtonSet::YesNo, kResultNo, VK_RETURN, kResultNo},
        {"set 2, Enter on Yes", MessageBoxButtonSet::YesNo, 0, VK_RETURN, kResultYes},
        {"set 3, Esc", MessageBoxButtonSet::YesNoCancel, 0, VK_ESCAPE, kResultCancel},
        {"set 0, Esc", MessageBoxButtonSet::Ok, 0, VK_ESCAPE, kResultOk},
    };
    // SendInput reaches whichever window has the input focus, not a window named by the caller, so
    // the test goes on only if it holds the desktop.
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Showing the box blocks its thread until it is answered, so it runs on one of its own
        // while this thread looks at it and types. Capturing the row by reference is sound because
        // the thread is joined within the same round.
        DialogThread thread([&] {
            MessageBoxOptions options;
            options.defaultButton = row.defaultButton;
            options.heading = u"Heading";
            return ShowMessageBox(u"Caption", u"Body", row.set, MessageBoxIcon::Warning, options);
        });
        HWND dialog = WaitForDialogOf(thread.Id());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(dialog), L"Caption");
        // What the end-to-end harness reads: texts in Static controls, labels on the buttons.
        std::vector<std::wstring> statics, buttons;
        // Visits the direct children in Z order. The comparison below relies on that order putting
        // the heading before the body.
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (ClassOf(child) == L"Static") statics.push_back(TextOf(child));
            if (ClassOf(child) == L"Button") buttons.push_back(TextOf(child));
        }
        EXPECT_EQ(statics, (std::vector<std::wstring>{L"Heading", L"Body"}));
        EXPECT_FALSE(buttons.empty());
        // The key closes the dialog, so the texts have to be read before it is sent.
        vn::testing::TypeKeyInto(dialog, row.key);
        EXPECT_EQ(thread.Join(), row.expected);
    }
}

TEST(DialogHost, TheConsentDialogShowsTheAgreementAndEnterDeclines) {
    const std::u16string agreement = LoadLicenseTermsText();
    // The heading is searched together with its CR LF, so a text with bare line feeds would stop
    // the test here.
    ASSERT_NE(agreement.find(u"1. What Vantrel does on your computer\r\n"), std::u16string::npos);
    EXPECT_NE(agreement.find(u"\"as is\""), std::u16string::npos);
    vn::testing::DesktopLock lock;
    ASSERT_TRUE(lock.Held());
    DialogThread thread([&] { return ShowLicenseTermsDialog(agreement) ? 1 : 0; });
    HWND dialog = WaitForDialogOf(thread.Id());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog), L"v.n - License Agreement");
    // The control must hold the agreement unchanged from start to end; a cut or altered line end
    // would show as a difference.
    EXPECT_EQ(base::ToUtf16(TextOf(::GetDlgItem(dialog, 2042))), agreement);
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, 1)), L"I accept");
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, 2)), L"Decline");
    RECT client{};
    ::GetClientRect(dialog, &client);
    // 560 for the content and 44 for the space beside it. A wider client area also passes.
    EXPECT_GE(client.right, 560 + 44);
    // Enter presses the default button. Here that must be Decline, so the function returns false
    // and the thread 0; agreeing takes a deliberate choice of the other button.
    vn::testing::TypeKeyInto(dialog, VK_RETURN);
    EXPECT_EQ(thread.Join(), 0);
}

TEST(DialogHost, AnEditHasTheFirstFocusAndChoicesReturnTheirIds) {
    // Starts empty so that a hook that did not run fails the comparison with true at the end.
    std::optional<bool> editFocused;
    int choiceCalls = 0;
    DialogThread thread([&] {
        DialogHost::SetCaptureHook([&](DialogHost& host) {
            // GetFocus reports the focus of the calling thread's own message queue, so it has to
            // be asked here, on the dialog's thread. Of the two commands below, the sent one is
            // handled before the call returns, while the posted one waits for the modal loop.
            editFocused = ::GetFocus() == host.GetRowControl(3);
            // The check box's click reaches the callback but never ends the dialog; the first press of the
            // choice is kept by the callback, the second ends the dialog with its id.
            ::SendMessageW(host.GetRowControl(4), BM_CLICK, 0, 0);
            ::SendMessageW(host.Window(), DialogHost::kCommandMessage, 2001, 0);
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, 2001, 0);
        });
        DialogRow check;
        check.id = 4;
        check.kind = DialogRowKind::CheckBox;
        check.text = u"Remember";
        DialogHandlers handlers;
        handlers.OnCommand = [&](DialogHost&, std::int32_t id) {
            // True keeps the dialog open. The first press raises the count to 1 and returns true;
            // the second raises it to 2, returns false and lets the dialog end with 2001.
            if (id == 2001) return ++choiceCalls == 1;
            return false;
        };
        DialogHost host(u"Focus", {MakeEditRow(3, u"Name:", false), check, MakeChoiceRow(2001, u"Go", u"Goes"),
                                   MakeButtonRow(6, {{1, u"OK", true, true}})},
                        {}, std::move(handlers));
        const std::int64_t result = host.Run();
        // The hook holds references to the test's locals, so it is cleared on the thread that set
        // it as soon as the dialog has ended.
        DialogHost::SetCaptureHook({});
        return result;
    });
    EXPECT_EQ(thread.Join(), 2001);
    EXPECT_EQ(editFocused, true);
    EXPECT_EQ(choiceCalls, 2);
}

TEST(DialogHost, AnArabicInterfaceMirrorsTheDialogButKeepsAPathLeftToRight) {
    // Chosen here but used by a dialog on another thread, so it must be set before that thread
    // starts and put back only after the join. Later tests expect English.
    base::SelectUiLanguage(u"ar-SA");
    LONG_PTR dialogStyle = 0, boxStyle = 0, textStyle = 0;
    DialogThread thread([&] {
        DialogHost::SetCaptureHook([&](DialogHost& host) {
            // The styles are copied inside the hook because the windows no longer exist once Run
            // returns.
            dialogStyle = ::GetWindowLongPtrW(host.Window(), GWL_EXSTYLE);
            boxStyle = ::GetWindowLongPtrW(host.GetRowControl(2), GWL_EXSTYLE);
            textStyle = ::GetWindowLongPtrW(host.GetRowControl(1), GWL_EXSTYLE);
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
        });
        DialogRow path = MakeReadOnlyTextRow(2, u"C:\\Users\\data\\file.txt", 0);
        // A path read from right to left would show its parts in a confusing order, so this row
        // opts out of the mirroring that its neighbour follows.
        path.keepLeftToRight = true;
        DialogHost host(u"\u0645\u0631\u062D\u0628\u0627", {MakeTextRow(1, u"\u0645\u0631\u062D\u0628\u0627"), path},
                        {}, {});
        const std::int64_t result = host.Run();
        DialogHost::SetCaptureHook({});
        return result;
    });
    // 2 is IDCANCEL, posted by the hook. With no handlers given, the command ends the dialog with
    // its id.
    EXPECT_EQ(thread.Join(), 2);
    base::SelectUiLanguage(u"en-US");
    EXPECT_NE(dialogStyle & WS_EX_LAYOUTRTL, 0);
    EXPECT_NE(textStyle & WS_EX_LAYOUTRTL, 0);  // children follow the mirrored dialog
    EXPECT_EQ(boxStyle & WS_EX_LAYOUTRTL, 0);
}

// Asks the window to draw itself into a bitmap in memory, so the result does not depend on what
// covers it on the screen. Coordinates are client ones, and the whole client area is drawn for a
// single pixel.
COLORREF PixelOfPrintedClient(HWND window, int x, int y) {
    RECT client{};
    ::GetClientRect(window, &client);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made compatible with the screen, not with the memory context: a new memory context holds a
    // one-pixel monochrome bitmap, and one compatible with it would have no colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    // The old bitmap is kept to be selected again later, as a bitmap cannot be deleted while a
    // context still has it selected.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const COLORREF pixel = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return pixel;
}

// The pixels of a control's client area painted as its window paints them: into a device context
// mirrored as the control's own is (WS_EX_LAYOUTRTL), read back in screen order (column 0 at the left).
struct Painted {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // Rows are stored one after the other: in a control 10 wide, At(3, 2) reads entry 23. There is
    // no range check, so both coordinates must lie inside the control.
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Unlike the function above, this keeps the full picture, so two states of a control can be
// compared after the dialog has closed.
Painted PaintedClientOf(HWND control) {
    RECT client{};
    ::GetClientRect(control, &client);
    Painted painted{client.right, client.bottom, {}};
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, painted.width, painted.height);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // In a mirrored context x counts from the right edge. The layout is set back to 0 after
    // painting, otherwise the pixels would be read in reverse.
    if (::GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ::SetLayout(dc, LAYOUT_RTL);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::SetLayout(dc, 0);
    // The row loop is the outer one because At expects the pixels row by row.
    for (int y = 0; y < painted.height; ++y)
        for (int x = 0; x < painted.width; ++x) painted.pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return painted;
}

// Searches nested children too and returns null if no text matches exactly. The callback cannot
// capture anything, so the wanted text and the result travel together in one struct through its
// single parameter.
HWND ChildWithText(HWND parent, const std::wstring& text) {
    struct Search {
        const std::wstring* text;
        HWND found;
    } search{&text, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) noexcept -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (TextOf(child) != *s->text) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// An Arabic sentence that opens with the product's name reads from the right edge: the name stands at
// the right margin, as it does when drawn alone, and the Arabic words follow to its left (a left-to-right
// paragraph would put the full stop at the right margin and the name at the far end). Only the Latin
// name's ink is compared, so the check holds whatever face draws the Arabic letters.
TEST(DialogHost, AnArabicMessageBoxThatOpensWithALatinNameReadsFromTheRightEdge) {
    ScopedTheme scopedTheme(config::Theme::Light);
    base::SelectUiLanguage(u"ar-SA");
    const std::wstring sentence = L"Vantrel \u0642\u064A\u062F \u0627\u0644\u062A\u0634\u063A\u064A\u0644 "
                                  L"\u0628\u0627\u0644\u0641\u0639\u0644. \u0627\u0628\u062D\u062B \u0639\u0646 "
                                  L"\u0623\u064A\u0642\u0648\u0646\u062A\u0647.";
    std::optional<Painted> text;
    std::optional<Painted> name;
    DialogThread thread([&] {
        DialogHost::SetCaptureHook([&](DialogHost& host) {
            if (HWND control = ChildWithText(host.Window(), sentence)) {
                // Both pictures come from the same control, the sentence first and then the name
                // alone. Size, font and colours are thus equal, and a difference can only come
                // from the text.
                text = PaintedClientOf(control);
                ::SetWindowTextW(control, L"Vantrel");
                name = PaintedClientOf(control);
            }
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
        });
        const std::int64_t result = DialogHost(u"Vantrel", BuildMessageBoxRows(base::AsUtf16(sentence), MessageBoxButtonSet::Ok,
                                                                                MessageBoxIcon::None, {}),
                                               {}, {})
                                        .Run();
        DialogHost::SetCaptureHook({});
        return result;
    });
    thread.Join();
    base::SelectUiLanguage(u"en-US");
    ASSERT_TRUE(text && name);
    ASSERT_EQ(text->width, name->width);
    // The top left corner is taken as background; the name stands at the other side.
    const COLORREF background = name->At(0, 0);
    // Where the name alone leaves ink: its rows and columns.
    int left = name->width, right = -1, top = name->height, bottom = -1;
    // The bounds start inverted, so the first inked pixel sets all four. If there is none, right
    // stays at -1 and the assertion after the loop stops the test.
    for (int y = 0; y < name->height; ++y)
        for (int x = 0; x < name->width; ++x)
            if (name->At(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the name left no ink";
    EXPECT_GE(right, name->width - 8) << "a name alone starts at the mirrored dialog's leading edge, the right";
    // Compares from the name's left edge to the control's right edge, margin included. One shifted
    // pixel column or a full stop after the name would count.
    int differing = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x < name->width; ++x) differing += text->At(x, y) != name->At(x, y);
    EXPECT_EQ(differing, 0) << "the sentence's first line does not end at the right margin with the name";
    bool inkToTheLeft = false;
    // Stops two columns short of the name, so that smoothed edges of its first letter are not
    // taken for the words that should follow it.
    for (int y = top; y <= bottom && !inkToTheLeft; ++y)
        for (int x = 0; x + 2 < left && !inkToTheLeft; ++x) inkToTheLeft = text->At(x, y) != background;
    EXPECT_TRUE(inkToTheLeft) << "no words follow the name to its left";
}

TEST(DialogHost, ClientSizesMatchTheLayoutInBothThemesAndAfterADpiChange) {
    for (const config::Theme theme : {config::Theme::Light, config::Theme::Dark}) {
        SCOPED_TRACE(static_cast<int>(theme));
        ScopedTheme scopedTheme(theme);
        struct Measured {
            RECT client{};
            RECT window{};
            RECT expectedFrame{};
            DialogLayout layout;
        };
        std::vector<Measured> measured;
        COLORREF background = 0;
        DialogThread thread([&] {
            DialogHost::SetCaptureHook([&](DialogHost& host) {
                // While the dialog is open, a use count above zero means that it registered
                // Manrope. The fonts measured with below must be the same ones, or the texts would
                // wrap differently.
                const bool manrope = ManropeFontUseCountForTesting() > 0;
                for (const int dpi : {96, 144}) {
                    if (dpi != 96) {
                        // Far smaller than the dialog on purpose. The size checks below compare
                        // with the layout, so they fail if the host simply takes on this size.
                        RECT suggested{10, 10, 20, 20};
                        ::SendMessageW(host.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
                    }
                    Measured m;
                    ::GetClientRect(host.Window(), &m.client);
                    // Works out the layout a second time from the host's own rows, with fonts and
                    // scroll bar width for this DPI, to have an independent size to compare with.
                    const DialogFontSet fonts = CreateDialogFonts(dpi, manrope);
                    Win32TextMeasurer measurer(fonts);
                    LayoutMetrics metrics;
                    metrics.dpi = dpi;
                    metrics.scrollBarWidth = ::GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi));
                    m.layout = LayoutRows(host.Rows(), measurer, metrics);
                    ::GetWindowRect(host.Window(), &m.window);
                    // Starts as the bare client size; the next call widens it by the frame for the
                    // window's styles at this DPI.
                    m.expectedFrame = {0, 0, m.layout.clientWidth, m.layout.clientHeight};
                    ::AdjustWindowRectExForDpi(&m.expectedFrame, static_cast<DWORD>(::GetWindowLongPtrW(host.Window(), GWL_STYLE)),
                                               FALSE, static_cast<DWORD>(::GetWindowLongPtrW(host.Window(), GWL_EXSTYLE)),
                                               static_cast<UINT>(dpi));
                    measured.push_back(std::move(m));
                }
                // Read after the change to 144 DPI, one pixel in from the corner, where no control
                // is expected.
                background = PixelOfPrintedClient(host.Window(), 1, 1);
                ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
            });
            MessageBoxOptions options;
            options.heading = u"A heading that is long enough to wrap over more than one line in the dialog";
            const std::int64_t result =
                DialogHost(u"Sizes", BuildMessageBoxRows(u"Body text", MessageBoxButtonSet::YesNoCancel,
                                                         MessageBoxIcon::Information, options),
                           {}, {})
                    .Run();
            DialogHost::SetCaptureHook({});
            return result;
        });
        EXPECT_EQ(thread.Join(), 2);
        ASSERT_EQ(measured.size(), 2u);
        // At the system DPI the client area is the layout's. After a DPI change the window is sized for
        // the frame at the new DPI; Wine keeps drawing the frame at the system DPI, so there only the
        // window's outer size is compared.
        EXPECT_EQ(measured[0].client.right, measured[0].layout.clientWidth);
        EXPECT_EQ(measured[0].client.bottom, measured[0].layout.clientHeight);
        for (const Measured& m : measured) {
            EXPECT_EQ(m.window.right - m.window.left, m.expectedFrame.right - m.expectedFrame.left);
            EXPECT_EQ(m.window.bottom - m.window.top, m.expectedFrame.bottom - m.expectedFrame.top);
        }
        // Widths scale by 144 / 96 = 1.5: 420 and 44 become 630 and 66, so 464 grows to 696. The
        // height is only compared as larger, since line heights need not scale exactly.
        EXPECT_EQ(measured[0].layout.clientWidth, 420 + 44);
        EXPECT_EQ(measured[1].layout.clientWidth, 630 + 66);
        EXPECT_GT(measured[1].layout.clientHeight, measured[0].layout.clientHeight);
        EXPECT_EQ(background, theme == config::Theme::Dark ? RGB(0x17, 0x16, 0x1A) : RGB(0xF4, 0xF2, 0xEF));
    }
}

TEST(DialogHost, AFocusedEditHasAnAccentBorder) {
    ScopedTheme scopedTheme(config::Theme::Light);
    std::vector<COLORREF> borders;
    DialogThread thread([&] {
        DialogHost::SetCaptureHook([&](DialogHost& host) {
            HWND edit = host.GetRowControl(3);
            RECT box{};
            ::GetWindowRect(edit, &box);
            ::MapWindowPoints(nullptr, host.Window(), reinterpret_cast<POINT*>(&box), 2);
            // Upwards from the edit, the first pixel that is not the white field is the box's top border;
            // the middle column is away from the rounded corners.
            const int x = (box.left + box.right) / 2;
            // Draws the window afresh for each step, so it shows the border as the focus stands at
            // the time of the call. Reaching the top without a border gives black, which equals
            // neither expected colour.
            const auto topBorderColour = [&] {
                for (int y = box.top - 1; y >= 0; --y) {
                    const COLORREF pixel = PixelOfPrintedClient(host.Window(), x, y);
                    if (pixel != RGB(0xFF, 0xFF, 0xFF)) return pixel;  // leaving the white field
                }
                return COLORREF{0};
            };
            // The order matters: the edit has the first focus when the hook runs, and the second
            // colour is taken after the focus has moved to the OK button.
            borders.push_back(topBorderColour());
            ::SetFocus(::GetDlgItem(host.Window(), 1));
            borders.push_back(topBorderColour());
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
        });
        const std::int64_t result =
            DialogHost(u"Focus", {MakeEditRow(3, u"", false), MakeButtonRow(6, {{1, u"OK", true, true}})}, {}, {}).Run();
        DialogHost::SetCaptureHook({});
        return result;
    });
    EXPECT_EQ(thread.Join(), 2);
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_EQ(borders[0], RGB(0x21, 0x5E, 0xED));  // the accent
    EXPECT_EQ(borders[1], RGB(0xE5, 0xE0, 0xD8));  // the border colour
}

TEST(DialogHost, TwoThreadsShareOneManropeRegistration) {
    // The count is shared by the threads, so a use left over from an earlier dialog would falsify
    // the numbers below.
    ASSERT_EQ(ManropeFontUseCountForTesting(), 0);
    // Holds each dialog open until the other one is too. Without it a thread could read the count
    // while it is alone and see 1.
    vn::testing::SpinLatch bothOpen(2);
    vn::testing::SpinLatch bothCounted(2);  // neither closes (and releases its use) before both have read
    std::atomic<int> usesWhileOpen{-1};
    // Both threads run the same work and share the latches by reference, so the latches are
    // declared before the threads and outlive them.
    const auto work = [&] {
        DialogHost::SetCaptureHook([&](DialogHost& host) {
            bothOpen.ArriveAndWait();
            usesWhileOpen = ManropeFontUseCountForTesting();
            bothCounted.ArriveAndWait();
            ::PostMessageW(host.Window(), DialogHost::kCommandMessage, IDCANCEL, 0);
        });
        const std::int64_t result = DialogHost(u"Fonts", {MakeTextRow(1, u"Text")}, {}, {}).Run();
        DialogHost::SetCaptureHook({});
        return result;
    };
    DialogThread first(work);
    DialogThread second(work);
    EXPECT_EQ(first.Join(), 2);
    EXPECT_EQ(second.Join(), 2);
    EXPECT_EQ(usesWhileOpen, 2);  // registered by the first, counted by the second
    // The last dialog to close has to release the font, so nothing may remain after both joins.
    EXPECT_EQ(ManropeFontUseCountForTesting(), 0);
}

TEST(DialogHost, SuppressedDialogsReturnTheirCancelResultAtOnce) {
    DialogThread thread([] {
        // The setting belongs to the calling thread, so it is made on a thread that ends with the
        // test. The final check shows that the test's own thread is unaffected.
        SuppressDialogsOnCurrentThread();
        DialogOptions options;
        // 7 differs from the 2 that a cancelled dialog gives in the other tests, so it can only
        // come from these options. Nobody answers this dialog: the join would hang if it were
        // shown.
        options.cancelResult = 7;
        return DialogHost(u"Never", {MakeTextRow(1, u"x")}, options, {}).Run();
    });
    EXPECT_EQ(thread.Join(), 7);
    EXPECT_FALSE(DialogsSuppressedOnCurrentThread());
}

}  // namespace
}  // namespace vn::app::dialogs
