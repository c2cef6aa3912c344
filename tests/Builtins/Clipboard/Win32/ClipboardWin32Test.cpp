// The Clipboard builtins on Wine's real clipboard, with a second process as the other program.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../../String/BuiltinCallSupport.h"
#include "../ClipboardTestSupport.h"
#include "Base/Text/Utf.h"
#include "Builtins/Clipboard/CfHtml.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "ClipboardPeer.h"

namespace vn::scripting::testing {
namespace {

// Runs the clipboard builtins against the real Win32 clipboard and checks them from outside,
// through a separate peer process. The peer dumps what the builtins placed, or it places, holds or
// later changes contents that the builtins must then read, wait for or restore. The tests share
// one system-wide clipboard, so they put there what they rely on first. Expected blocks are built
// as raw bytes, with a closing NUL where one belongs, and compared byte for byte.
std::vector<std::uint8_t> WithNul(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Adds no terminator, unlike WithNul. The size alone decides, so six bytes of "abcdef" leave out
// the literal's own NUL.
std::vector<std::uint8_t> Raw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
}

TEST(ClipboardWin32Test, OurFormatsReachAnotherProcessByteForByte) {
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetTextPrivate, {T(u"caf\u00e9")}).value, B(true));
    auto seen = DumpClipboardThroughPeer();
    EXPECT_EQ(seen[kCfUnicodeText], TextBlock(u"caf\u00e9"));
    // These ids are registered at run time, and 0 would mean that registration failed. Private
    // text must carry all three markers, each as a 32-bit zero.
    for (const std::uint32_t marker : {ExcludeFromMonitorsClipboardFormat(), CanIncludeInHistoryClipboardFormat(),
                                       CanUploadToCloudClipboardFormat()}) {
        EXPECT_NE(marker, 0u);
        EXPECT_EQ(seen[marker], (std::vector<std::uint8_t>{0, 0, 0, 0}));
    }

    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetRtf, {T(u"{\\rtf1 caf\u00e9}")}).value, B(true));
    seen = DumpClipboardThroughPeer();
    EXPECT_EQ(seen[RtfClipboardFormat()], WithNul("{\\rtf1 caf\\u233?}"));
    // Setting RTF also places plain text, with the markup stripped and the accented letter kept.
    EXPECT_EQ(seen[kCfUnicodeText], TextBlock(u"caf\u00e9"));

    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetHtml, {T(u"<b>\u00e9</b>")}).value, B(true));
    seen = DumpClipboardThroughPeer();
    // The HTML format holds UTF-8, so U+00E9 must arrive as the two bytes C3 A9.
    EXPECT_EQ(seen[HtmlClipboardFormat()], WithNul(*BuildCfHtml("<b>\xC3\xA9</b>")));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u"<b>\u00e9</b>"));
}

TEST(ClipboardWin32Test, AnotherProgramsFormatsAreFoundAndRead) {
    ASSERT_TRUE(RunClipboardPeer(L"place-foreign"));
    for (const std::int64_t kind : {0, 1, 4}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardHasFormat, {I(kind)}).value, B(true));
    }
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardHasFormat, {I(2)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"ansi text"));
    // A block without a NUL is read to its end and no further.
    EXPECT_EQ(GetClipboardBytes(::RegisterClipboardFormatW(L"Vantrel.Test.NoNul")), Raw("abcdef", 6));
}

TEST(ClipboardWin32Test, AHolderWithAWindowMakesItBusy) {
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"before")}).value, B(true));
    // Save keeps the contents in this context, so the same one has to go to both Restore calls.
    ExecutionContext context;
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    // Both events are created before the peer starts, so their names exist when it looks for them.
    // They are manual-reset and start unset, so a signal stays visible after a wait.
    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, L"VantrelTestClipboardHeld");
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, L"VantrelTestClipboardRelease");
    HANDLE peer = StartClipboardPeer(L"hold");
    ASSERT_NE(peer, nullptr);
    // Timing may start only once the peer has reported that it holds the clipboard.
    ASSERT_EQ(::WaitForSingleObject(held, 20'000), WAIT_OBJECT_0);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"during")}).value, B(false));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u""));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardClear, {}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(false));
    // A failed Restore must not use up the saved contents, because the second attempt below needs
    // them.
    EXPECT_FALSE(context.savedClipboard.empty());

    ::SetEvent(release);
    EXPECT_EQ(::WaitForSingleObject(peer, 20'000), WAIT_OBJECT_0);
    ::CloseHandle(peer);
    ::CloseHandle(held);
    ::CloseHandle(release);
    // Different text goes in first, so finding "before" afterwards proves that Restore wrote it.
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"after")}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"before"));
}

TEST(ClipboardWin32Test, SaveAndRestoreBringBackAnotherProgramsContents) {
    ASSERT_TRUE(RunClipboardPeer(L"place-rich"));
    const auto before = DumpClipboardThroughPeer();
    ExecutionContext context;
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSave, {}, context).value, B(true));
    // A handle format is a system object rather than a block of bytes, so it cannot be copied into
    // the saved entries.
    for (const auto& entry : context.savedClipboard) EXPECT_FALSE(IsHandleClipboardFormat(entry.format)) << entry.format;
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardSetText, {T(u"borrowed")}).value, B(true));
    ASSERT_EQ(*CallBuiltin(Bi_ClipboardRestore, {}, context).value, B(true));
    const auto after = DumpClipboardThroughPeer();
    for (const std::uint32_t format : {kCfUnicodeText, HtmlClipboardFormat(), RtfClipboardFormat(), kCfDib}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(before.contains(format));
        ASSERT_EQ(after.count(format), 1u);
        EXPECT_EQ(after.at(format), before.at(format));
    }
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"peer text"));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetHtml, {}).value, T(u"<i>peer</i>"));
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetRtf, {}).value, T(u"{\\rtf1\\ansi peer}"));
}

TEST(ClipboardWin32Test, WaitForChangeSeesAnotherProgramsCopyAndKeepsItsBudget) {
    HANDLE peer = StartClipboardPeer(L"copy-later");
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardWaitForChange, {I(10'000)}).value, B(true));
    ::WaitForSingleObject(peer, 20'000);
    ::CloseHandle(peer);
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetText, {}).value, T(u"peer copy"));

    const auto started = std::chrono::steady_clock::now();
    // The peer has been waited for, so no copy is expected and the call must use its whole 150 ms.
    // The upper bound leaves slack for a slow machine.
    EXPECT_EQ(*CallBuiltin(Bi_ClipboardWaitForChange, {I(150)}).value, B(false));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST(ClipboardWin32Test, TwoRunsSettingInALoopNeverMix) {
    // Each run places an HTML fragment and its plain copy naming the run; a reader holding the
    // clipboard lock must always find the two agreeing.
    std::atomic<bool> done{false};
    auto setInALoop = [](std::u16string name) {
        // The result is ignored because a set may fail while the other run or the reader has the
        // clipboard open.
        for (int i = 0; i < 150; ++i) (void)CallBuiltin(Bi_ClipboardSetHtml, {T(name)});
    };
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            std::u16string text;
            std::vector<std::uint8_t> html;
            {
                // Text and HTML are read in one session, so no writer can get between them. The
                // block closes the session before the parsing, which keeps the writers from
                // waiting on it.
                const ClipboardSession session = OpenClipboardWithRetry();
                if (!session) continue;
                text = ReadClipboardUnicodeText(session);
                (void)session.System().Read(HtmlClipboardFormat(), ClipboardReadExtent::ToFirstNulByte, html);
            }
            const auto fragment = FindCfHtmlFragment({reinterpret_cast<const char*>(html.data()), html.size()});
            // Counts only when both forms are present, since the clipboard may not hold a pair
            // yet.
            if (!text.empty() && fragment && base::Utf8ToUtf16(*fragment) != text) ++mixed;
            ++reads;
        }
    });
    std::thread first(setInALoop, u"first");
    std::thread second(setInALoop, u"second");
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    // Without a completed read, zero mismatches would prove nothing.
    EXPECT_GT(reads, 0);
}

TEST(ClipboardWin32Test, RtfIsReadInTheCodePageItNames) {
    // Byte C0 is U+0410 in code page 1251. With page 0 or 99999 it reads as U+00C0 instead. In the
    // last row the control word starts at offset 4090 and runs past 4096, and a page named that
    // far in has no effect.
    const struct {
        std::string bytes;
        std::u16string text;
    } kRows[] = {
        {"{\\rtf1\\ansicpg1251 \xC0}", u"{\\rtf1\\ansicpg1251 \u0410}"},
        {"{\\rtf1\\ansicpg0 \xC0}", u"{\\rtf1\\ansicpg0 \u00C0}"},
        {"{\\rtf1\\ansicpg99999 \xC0}", u"{\\rtf1\\ansicpg99999 \u00C0}"},
        {std::string(4090, ' ') + "\\ansicpg1251\xC0", std::u16string(4090, u' ') + u"\\ansicpg1251\u00C0"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.bytes.substr(0, 30));
        const std::vector<std::uint8_t> bytes = WithNul(row.bytes);
        const ClipboardFormatData entries[] = {{RtfClipboardFormat(), bytes}};
        // Placing the bytes directly keeps C0 raw, where the RTF builtin would write an escape.
        ASSERT_TRUE(SetClipboardBytes(entries));
        EXPECT_EQ(*CallBuiltin(Bi_ClipboardGetRtf, {}).value, T(row.text));
    }
}

}  // namespace
}  // namespace vn::scripting::testing
