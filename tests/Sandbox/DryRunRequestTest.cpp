// The dry run as the configuration window sees it: request 88 read into a simulated desktop (or no
// reply at all), the script run on it, and reply 89 written back. The requests are written and the
// replies read by DryRunWire.h, not by the program's own wire helpers, so that a layout mistake shows.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "DryRunWire.h"
#include "Sandbox/DryRun.h"
#include "Sandbox/DryRunRequest.h"
#include "Sandbox/SimulatedDesktop.h"
#include "Scripting/Diagnostic.h"
#include "Scripting/Program.h"
#include "Scripting/ScriptText/CompileScriptText.h"
#include "Scripting/Steps/StepsCompiler.h"
#include "Sandbox/DryRunTestSupport.h"

namespace vn::sandbox {
namespace {

using namespace vn::sandbox::test_support;

// Changes fields of the base request away from ordinary values, so that a field skipped or read
// from the wrong place shows up in the comparison.
TEST(DryRunRequest, ReadsTheWorldAsSent) {
    wire::Request sent = BaseRequest();
    sent.monitors[0].dpi = 120;
    sent.windows[0].state = 2;  // maximized
    sent.windows[1].state = 1;  // minimized
    sent.windows[1].topmost = 1;
    sent.cursorX = 640;
    // A negative coordinate shows that the sign survives the reading.
    sent.cursorY = -20;
    sent.answers = {7, 6};
    std::optional<DryRunRequest> read = ReadDryRunRequest(wire::Encode(sent));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->script, sent.script);
    EXPECT_EQ(read->form, 1);
    EXPECT_EQ(read->contextWindowId, 7);

    SimulatedDesktop& world = read->world;
    ASSERT_EQ(world.Monitors().size(), 1u);
    const SimulatedMonitor& monitor = world.Monitors()[0];
    EXPECT_EQ(monitor.x, 0);
    EXPECT_EQ(monitor.y, 0);
    EXPECT_EQ(monitor.width, 1920);
    EXPECT_EQ(monitor.height, 1080);
    EXPECT_EQ(monitor.workX, 0);
    EXPECT_EQ(monitor.workY, 0);
    EXPECT_EQ(monitor.workWidth, 1920);
    EXPECT_EQ(monitor.workHeight, 1040);
    EXPECT_EQ(monitor.name, u"\\\\.\\DISPLAY1");
    EXPECT_EQ(monitor.dpi, 120);

    ASSERT_EQ(world.Windows().size(), 2u);
    // Compares the windows in the order they were sent, which is separate from the stacking order
    // checked further down.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const wire::Window& expected = sent.windows[i];
        const SandboxWindowSpec& window = world.Windows()[i];
        EXPECT_EQ(window.id, expected.id);
        EXPECT_EQ(window.title, expected.title);
        EXPECT_EQ(window.className, expected.className);
        EXPECT_EQ(window.executableName, expected.executableName);
        EXPECT_EQ(window.x, expected.x);
        EXPECT_EQ(window.y, expected.y);
        EXPECT_EQ(window.width, expected.width);
        EXPECT_EQ(window.height, expected.height);
        // The state's number on the wire is the value of the enumerator, so reordering that enum
        // would break the format.
        EXPECT_EQ(static_cast<std::uint8_t>(window.state), expected.state);
        EXPECT_EQ(window.topmost, expected.topmost == 1);
        EXPECT_FALSE(window.closed);
    }
    EXPECT_EQ(world.ZOrder(), (std::vector<std::int32_t>{9, 7})) << "the topmost window stacks in front";
    EXPECT_EQ(world.ForegroundId(), 9);
    EXPECT_EQ(world.CursorX(), 640);
    EXPECT_EQ(world.CursorY(), -20);
    EXPECT_EQ(world.ClipboardText(), u"hello");
    EXPECT_EQ(world.ClipboardFormat(), ClipboardContent::Text);
    EXPECT_EQ(world.ClockMs(), 0);
    EXPECT_FALSE(world.Stopped());
    EXPECT_TRUE(world.Effects().empty()) << "building the world logs nothing";
    // The answers are used in the order sent (button set 2 holds Yes and No).
    EXPECT_EQ(world.ShowMessageBox(u"t", u"m", 2, 0), 7);
    // The second question takes the second answer. In Win32 numbering 7 is No and 6 is Yes, so
    // sending 7 first shows that the list is not simply Yes by default.
    EXPECT_EQ(world.ShowMessageBox(u"t", u"m", 2, 0), 6);
}

// Starts from the default wire request instead of the base one: one monitor, no windows, no
// clipboard text. Form 0 marks a steps document; the base request's form 1 is script text.
TEST(DryRunRequest, ReadsAStepsDocumentOnTwoMonitorsWithNothingElse) {
    wire::Request sent;
    sent.script = u"[[steps]]\nid = 1\nop = 'call'\nfn = 'UtilityPrint'\nargs = ['hi']\n";
    sent.form = 0;
    // The second monitor differs from the first in position, size, name and scale, so a reader
    // that repeated the first one would be caught.
    wire::Monitor second;
    second.x = 1920;
    second.width = 2560;
    second.height = 1440;
    second.workX = 1920;
    second.workWidth = 2560;
    second.workHeight = 1400;
    second.name = u"\\\\.\\DISPLAY2";
    second.dpi = 144;
    sent.monitors.push_back(second);
    const std::optional<DryRunRequest> read = ReadDryRunRequest(wire::Encode(sent));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->form, 0);
    EXPECT_EQ(read->script, sent.script);
    EXPECT_EQ(read->contextWindowId, 0);
    ASSERT_EQ(read->world.Monitors().size(), 2u);
    EXPECT_EQ(read->world.Monitors()[1].x, 1920);
    EXPECT_EQ(read->world.Monitors()[1].workHeight, 1400);
    EXPECT_EQ(read->world.Monitors()[1].name, u"\\\\.\\DISPLAY2");
    EXPECT_EQ(read->world.Monitors()[1].dpi, 144);
    EXPECT_TRUE(read->world.Windows().empty());
    EXPECT_EQ(read->world.ForegroundId(), 0);
    EXPECT_EQ(read->world.ClipboardFormat(), ClipboardContent::Nothing) << "an empty clipboard text holds nothing";
}

using RequestChange = std::function<void(wire::Request&)>;
using BytesChange = std::function<void(std::vector<std::uint8_t>&)>;

// One case of a table. The change edits the request before it is encoded; the patch edits the
// encoded bytes, for mistakes the encoder would not write, such as a wrong length or a byte too
// many.
struct LayoutRow {
    const char* name;
    RequestChange change;
    // Left out in most rows; an empty std::function tests as false, and the loop then skips it.
    BytesChange patch = nullptr;
};

// Gives the ids 10, 20, 30 and so on, distinct and never 0, so that the number of windows is the
// one thing a row puts to the test.
std::vector<wire::Window> ManyWindows(int count) {
    std::vector<wire::Window> windows;
    for (int i = 1; i <= count; ++i) windows.push_back(MakeWindow(i * 10, u"w"));
    return windows;
}

TEST(DryRunRequest, RefusesEveryBrokenRuleWithNoReply) {
    // Each row breaks one rule and keeps the others. Where a change removes the window that the
    // foreground or context id names, the row adjusts that id too, or the request could be refused
    // for the wrong reason.
    const LayoutRow kRows[] = {
        {"monitor count 0", [](wire::Request& r) { r.monitors.clear(); }},
        {"monitor count 3", [](wire::Request& r) { r.monitors.assign(3, wire::Monitor{}); }},
        {"dpi 95", [](wire::Request& r) { r.monitors[0].dpi = 95; }},
        {"dpi 481", [](wire::Request& r) { r.monitors[0].dpi = 481; }},
        {"monitor width 0", [](wire::Request& r) { r.monitors[0].width = 0; }},
        {"monitor work height -1", [](wire::Request& r) { r.monitors[0].workHeight = -1; }},
        {"monitor name of 129 units", [](wire::Request& r) { r.monitors[0].name.assign(129, u'm'); }},
        {"window count 17", [](wire::Request& r) {
             // The new ids no longer include those the base request refers to. Both references
             // become 0, meaning none, which leaves the count of 17 as the only fault.
             r.windows = ManyWindows(17);
             r.contextWindowId = 0;
             r.foregroundWindowId = 0;
         }},
        {"window state 3", [](wire::Request& r) { r.windows[1].state = 3; }},
        {"topmost 2", [](wire::Request& r) { r.windows[0].topmost = 2; }},
        {"title of 129 units", [](wire::Request& r) { r.windows[0].title.assign(129, u't'); }},
        {"class name of 129 units", [](wire::Request& r) { r.windows[0].className.assign(129, u'c'); }},
        {"executable name of 129 units", [](wire::Request& r) { r.windows[1].executableName.assign(129, u'e'); }},
        {"window height 0", [](wire::Request& r) { r.windows[1].height = 0; }},
        {"two windows with one id", [](wire::Request& r) { r.windows[1].id = 7; r.foregroundWindowId = 7; }},
        {"window id 0", [](wire::Request& r) { r.windows[1].id = 0; r.foregroundWindowId = 0; }},
        {"a foreground id naming no window", [](wire::Request& r) { r.foregroundWindowId = 8; }},
        {"a context id naming no window", [](wire::Request& r) { r.contextWindowId = -7; }},
        {"a context id with no windows at all", [](wire::Request& r) {
             // The context id 7 names a window in the base request, but the list is now empty, so
             // the reference has nothing to point to.
             r.windows.clear();
             r.foregroundWindowId = 0;
             r.contextWindowId = 7;
         }},
        {"form 2", [](wire::Request& r) { r.form = 2; }},
        {"form 255", [](wire::Request& r) { r.form = 255; }},
        {"clipboard of 257 units", [](wire::Request& r) { r.clipboard.assign(257, u'x'); }},
        {"answer 0", [](wire::Request& r) { r.answers = {1, 0}; }},
        {"answer 8", [](wire::Request& r) { r.answers = {8}; }},
        {"answer count 17", [](wire::Request& r) { r.answers.assign(17, 1); }},
        {"a byte after the last answer", [](wire::Request&) {}, [](std::vector<std::uint8_t>& b) { b.push_back(1); }},
        {"a byte after no answers", [](wire::Request& r) { r.answers.clear(); },
         [](std::vector<std::uint8_t>& b) { b.push_back(0); }},
        {"a script length one unit longer than the payload holds", [](wire::Request&) {},
         [](std::vector<std::uint8_t>& b) {
             // The payload opens with the script's length in two bytes, counted in UTF-16 units.
             // The rest holds (size - 2) / 2 whole units, and one more cannot fit: with 102 bytes
             // the length becomes 51 units, or 102 bytes, where only 100 follow.
             const std::size_t units = (b.size() - 2) / 2 + 1;
             // The low byte comes first; swapping the two would write a different length.
             b[0] = static_cast<std::uint8_t>(units & 0xFF);
             b[1] = static_cast<std::uint8_t>(units >> 8);
         }},
        {"a script length of 65535 units", [](wire::Request&) {}, [](std::vector<std::uint8_t>& b) { b[0] = b[1] = 0xFF; }},
        {"an empty payload", [](wire::Request&) {}, [](std::vector<std::uint8_t>& b) { b.clear(); }},
    };
    for (const LayoutRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // A fresh request for each row, so no change carries over to the next.
        wire::Request request = BaseRequest();
        row.change(request);
        std::vector<std::uint8_t> payload = wire::Encode(request);
        if (row.patch) row.patch(payload);
        // Asks the reader and then the handler, since the handler must pass the refusal on as no
        // reply instead of turning it into one with an error status.
        EXPECT_FALSE(ReadDryRunRequest(payload));
        SandboxDryRunRequests handler;
        EXPECT_FALSE(handler.AnswerDryRun(payload, {})) << "a broken request gets no reply at all";
    }
}

// The counterpart of the refusals: values at the limits that must still be read and answered.
// Moving a limit by one makes a row fail here or in the test above, for example 480 dpi here
// against 481 there.
TEST(DryRunRequest, AcceptsEveryValueAtTheEdgeOfItsRange) {
    const LayoutRow kRows[] = {
        {"the base request", [](wire::Request&) {}},
        {"foreground id 0 with windows present", [](wire::Request& r) { r.foregroundWindowId = 0; }},
        {"context id 0 with windows present", [](wire::Request& r) { r.contextWindowId = 0; }},
        {"dpi 96", [](wire::Request& r) { r.monitors[0].dpi = 96; }},
        {"dpi 480", [](wire::Request& r) { r.monitors[0].dpi = 480; }},
        {"two monitors", [](wire::Request& r) { r.monitors.push_back(wire::Monitor{}); }},
        {"a 1x1 monitor and work area", [](wire::Request& r) {
             r.monitors[0].width = r.monitors[0].height = r.monitors[0].workWidth = r.monitors[0].workHeight = 1;
         }},
        {"16 windows", [](wire::Request& r) {
             // The context names the last of the sixteen windows and the foreground the first, so
             // the lookup has to cover the whole list.
             r.windows = ManyWindows(16);
             r.contextWindowId = 160;
             r.foregroundWindowId = 10;
         }},
        {"no windows", [](wire::Request& r) {
             r.windows.clear();
             r.contextWindowId = r.foregroundWindowId = 0;
         }},
        {"names of 128 units", [](wire::Request& r) {
             r.monitors[0].name.assign(128, u'm');
             r.windows[0].title.assign(128, u't');
             r.windows[0].className.assign(128, u'c');
             r.windows[0].executableName.assign(128, u'e');
         }},
        {"negative window ids", [](wire::Request& r) {
             // Ids are signed and only 0 is reserved. The context id is changed along with the
             // window's, or it would name a window that is gone.
             r.windows[0].id = -7;
             r.contextWindowId = -7;
         }},
        {"a clipboard of 256 units", [](wire::Request& r) { r.clipboard.assign(256, u'x'); }},
        {"no answers", [](wire::Request& r) { r.answers.clear(); }},
        {"16 answers from 1 to 7", [](wire::Request& r) { r.answers = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 7, 1}; }},
        {"an empty script", [](wire::Request& r) { r.script.clear(); }},
        {"a steps document", [](wire::Request& r) { r.form = 0; }},
    };
    for (const LayoutRow& row : kRows) {
        SCOPED_TRACE(row.name);
        wire::Request request = BaseRequest();
        row.change(request);
        const std::vector<std::uint8_t> payload = wire::Encode(request);
        const std::optional<DryRunRequest> read = ReadDryRunRequest(payload);
        ASSERT_TRUE(read);
        // Counts and a few values are compared with what was sent, so a request that is accepted
        // but read in part does not pass.
        EXPECT_EQ(read->world.Windows().size(), request.windows.size());
        EXPECT_EQ(read->world.Monitors().size(), request.monitors.size());
        EXPECT_EQ(read->world.ForegroundId(), request.foregroundWindowId);
        EXPECT_EQ(read->world.ClipboardText(), request.clipboard);
        SandboxDryRunRequests handler;
        // The reply only has to exist here; what it says is checked by the tests further down.
        EXPECT_TRUE(handler.AnswerDryRun(payload, {}));
    }
}

// Cuts the payload at each length from 0 to one byte less than the whole. Together with the rows
// that refuse an extra byte, this pins the payload to exactly the size its own counts call for.
TEST(DryRunRequest, RefusesEveryShortenedPayload) {
    wire::Request request = BaseRequest();
    request.answers = {6, 7, 1};
    request.windows[0].title = u"Notes \u00e9t\u00e9";
    const std::vector<std::uint8_t> payload = wire::Encode(request);
    // Shows that the uncut payload is good, so the refusals in the loop come from the missing
    // bytes.
    ASSERT_TRUE(ReadDryRunRequest(payload));
    for (std::size_t length = 0; length < payload.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(ReadDryRunRequest(std::span(payload).first(length)));
    }
}

// --- The script's length ---

// A script of the given length in UTF-16 units whose first line prints; the rest is a comment of
// two-byte characters, so that a count of UTF-8 bytes instead of units shows.
std::u16string ScriptOfUnits(std::size_t units) {
    // The opening is 23 units long, and the length asked for must not be smaller, since the
    // unsigned subtraction below would wrap. For 8000 units 7977 accented letters follow, which
    // makes 15977 bytes in UTF-8, far over 8000 if bytes were counted by mistake.
    std::u16string script = u"UtilityPrint(\"ok\");\n// ";
    script.append(units - script.size(), u'\u00e9');
    return script;
}

// A script that is too long still gets a reply, unlike a request with a broken layout: the payload
// can be read, and only the script is turned down.
TEST(DryRunRequest, RunsAScriptOf8000UnitsAndRefusesOneOf8001WithStatus4) {
    wire::Request request = BaseRequest();
    request.script = ScriptOfUnits(8000);
    ASSERT_EQ(request.script.size(), 8000u);
    std::optional<wire::Reply> reply = Answer(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    ASSERT_EQ(reply->effects.size(), 1u);
    EXPECT_EQ(reply->effects[0].text, u"ok");

    // The second script could not compile, so its status 4 shows that the length is checked before
    // compiling. The third is the largest length a 16-bit count can express.
    const struct {
        const char* name;
        std::u16string script;
    } kTooLong[] = {
        {"8001 units that would print", ScriptOfUnits(8001)},
        {"8001 units that would not compile", std::u16string(8001, u'(')},
        {"the longest script the field holds", ScriptOfUnits(65535)},
    };
    for (const auto& row : kTooLong) {
        SCOPED_TRACE(row.name);
        request.script = row.script;
        reply = Answer(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 4);
        EXPECT_TRUE(reply->diagnostics.empty());
        EXPECT_TRUE(reply->errorText.empty());
        // 0xFFFF stands where no line applies, as no line of the script was reached.
        EXPECT_EQ(reply->line, 0xFFFF);
        EXPECT_EQ(reply->truncated, 0);
        EXPECT_TRUE(reply->effects.empty()) << "nothing is compiled or run";
    }
}

// --- The reply ---

// Records of these text lengths appended to a fresh world, then the reply of a finished run.
std::optional<wire::Reply> ReplyWithEffects(const std::vector<std::size_t>& textUnits, const SandboxRunResult& result = {}) {
    SimulatedDesktop world;
    // Records take the current line when they are appended; the tests look for this 5 in each of
    // them.
    world.SetCurrentLine(5);
    for (const std::size_t units : textUnits) {
        SandboxEffect effect;
        effect.kind = SandboxEffectKind::Print;
        effect.text.assign(units, u'q');
        world.AppendEffect(effect);
    }
    return DecodeWritten(result, world);
}

std::vector<std::size_t> Repeat(std::size_t units, std::size_t count) { return std::vector<std::size_t>(count, units); }

// Takes the first list by value, so the caller's own list is not changed by the insertion.
std::vector<std::size_t> Join(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DryRunReply, TakesRecordsInOrderUntilTheFirstThatDoesNotFit) {
    // An empty finished result takes 7 bytes, leaving 32,730 for records: sixty of 543 bytes (256
    // units) and two of 75 (22 units) fill it exactly.
    const struct {
        const char* name;
        std::vector<std::size_t> texts;
        // How many records from the start of the log must be in the reply.
        std::size_t taken;
        std::uint8_t truncated;
    } kRows[] = {
        {"no effects", {}, 0, 0},
        {"a few", {0, 1, 300}, 3, 0},
        {"records that fill the budget exactly", Join(Repeat(256, 60), {22, 22}), 62, 0},
        {"one empty record more", Join(Repeat(256, 60), {22, 22, 0}), 62, 1},
        {"a smaller record after the first that does not fit", Join(Repeat(256, 60), {22, 256, 0}), 61, 1},
        {"the whole log of small records", Repeat(0, 2000), 1055, 1},
    };
    // A record takes 31 bytes plus two per unit of text. In the row with a smaller record last, 75
    // bytes are left when a record of 543 comes, so writing stops there although the empty one of
    // 31 would fit. For 2000 empty records, 32,730 / 31 gives 1055 whole ones.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<wire::Reply> reply = ReplyWithEffects(row.texts);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->effects.size(), row.taken);
        EXPECT_EQ(reply->truncated, row.truncated);
        for (std::size_t i = 0; i < reply->effects.size(); ++i) {
            // The text of a record is cut to 256 units, so the one of 300 arrives shorter but
            // still counts as taken.
            EXPECT_EQ(reply->effects[i].text.size(), std::min<std::size_t>(row.texts[i], 256)) << i;
            EXPECT_EQ(reply->effects[i].line, 5);
        }
    }
}

TEST(DryRunReply, WritesEveryFieldOfAnEffectInItsPlace) {
    SimulatedDesktop world = MakeWorld();
    // Ten steps of 60,000 ms bring the clock to 600,000. Each step also logs a record of its own,
    // which is why eleven are expected below and the one under test is the last.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(world.AdvanceClock(60000));
    world.SetCurrentLine(0xFFFE);
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::WindowState;
    effect.state = 2;
    effect.flags = kEffectTopmost | kEffectHidden;
    effect.windowId = -123456;
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
    // and the minus sign is applied only afterwards.
    effect.x = -2147483647 - 1;
    effect.y = 2147483647;
    // Four different bytes, so a wrong byte order gives a different number.
    effect.width = 0x01020304;
    effect.height = -2;
    effect.text = u"T\u00e9";
    // Time and line are not set on the effect by the test; the world fills them in here from its
    // clock and its current line.
    world.AppendEffect(effect);
    SandboxRunResult result;
    result.status = DryRunStatus::RunError;
    result.errorText = "X: y";
    result.line = 0x1234;
    const std::optional<wire::Reply> reply = DecodeWritten(result, world);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 2);
    EXPECT_EQ(reply->errorText, u"X: y");
    EXPECT_EQ(reply->line, 0x1234);
    ASSERT_EQ(reply->effects.size(), 11u);
    const wire::Effect& got = reply->effects.back();
    EXPECT_EQ(got.time, 600000u);
    EXPECT_EQ(got.line, 0xFFFE);
    EXPECT_EQ(got.kind, static_cast<std::uint8_t>(SandboxEffectKind::WindowState));
    EXPECT_EQ(got.state, 2);
    EXPECT_EQ(got.flags, kEffectTopmost | kEffectHidden);
    EXPECT_EQ(got.windowId, -123456);
    EXPECT_EQ(got.x, -2147483647 - 1);
    EXPECT_EQ(got.y, 2147483647);
    EXPECT_EQ(got.width, 0x01020304);
    EXPECT_EQ(got.height, -2);
    EXPECT_EQ(got.text, u"T\u00e9");
}

TEST(DryRunReply, CutsTheErrorTextTo512UnitsAndLeavesTheRecordsLessRoom) {
    const struct {
        const char* name;
        std::string errorText;
        std::u16string sent;
    } kRows[] = {
        {"512 units whole", std::string(512, 'e'), std::u16string(512, u'e')},
        {"700 units", std::string(700, 'e'), std::u16string(512, u'e')},
        {"650 two-byte characters", [] {
             std::string text;
             // Two bytes in UTF-8 but one unit in UTF-16. A cut at 512 bytes would leave 256
             // letters, while the reply must hold 512.
             for (int i = 0; i < 650; ++i) text += "\xC3\xA9";
             return text;
         }(),
         std::u16string(512, u'\u00e9')},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SandboxRunResult result;
        result.status = DryRunStatus::RunError;
        result.errorText = row.errorText;
        result.line = 3;
        // Seventy records are more than can fit in any of the rows, so the reply is cut each time.
        // A 58th record ends at 31,494 of the 31,706 bytes left, and the remaining 212 are too few
        // for another.
        const std::optional<wire::Reply> reply = ReplyWithEffects(Repeat(256, 70), result);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->errorText, row.sent);
        EXPECT_EQ(reply->line, 3);
        // 1,031 bytes before the records leave room for 58 of 543 bytes.
        EXPECT_EQ(reply->effects.size(), 58u);
        EXPECT_EQ(reply->truncated, 1);
    }
}

TEST(DryRunReply, WritesTheFirst16DiagnosticsWithTheirArgumentsCut) {
    SandboxRunResult result;
    result.status = DryRunStatus::CompileError;
    std::string longArgument;
    // 200 letters in 400 bytes; the argument must come back as 128 letters, so this limit too is
    // counted in UTF-16 units.
    for (int i = 0; i < 200; ++i) longArgument += "\xC3\xA9";
    result.diagnostics.emplace_back(scripting::DiagnosticCode::FailedSafetyCheck, 0, 0);
    result.diagnostics.emplace_back(static_cast<scripting::DiagnosticCode>(7), 12, 34, std::vector<std::string>{longArgument, "name"});
    // 300 arguments are over what the one-byte count can hold and are cut to 255. The next
    // diagnostic has exactly 255 and arrives whole, so the count alone does not tell the two
    // apart.
    result.diagnostics.emplace_back(static_cast<scripting::DiagnosticCode>(8), 1, 1, std::vector<std::string>(300, "a"));
    result.diagnostics.emplace_back(static_cast<scripting::DiagnosticCode>(9), 2, 2, std::vector<std::string>(255, "b"));
    // Brings the total to 20, so the last four, with codes 112 to 115, must be missing from the
    // reply.
    for (std::uint32_t i = 0; i < 16; ++i) result.diagnostics.emplace_back(static_cast<scripting::DiagnosticCode>(100 + i), i + 3, i);
    const std::optional<wire::Reply> reply = DecodeWritten(result, SimulatedDesktop{});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 1);
    ASSERT_EQ(reply->diagnostics.size(), 16u) << "at most the first 16";
    EXPECT_EQ(reply->diagnostics[0].code, static_cast<std::uint16_t>(scripting::DiagnosticCode::FailedSafetyCheck));
    EXPECT_EQ(reply->diagnostics[0].arguments.size(), 0u);
    EXPECT_EQ(reply->diagnostics[1].code, 7);
    EXPECT_EQ(reply->diagnostics[1].line, 12);
    EXPECT_EQ(reply->diagnostics[1].column, 34);
    ASSERT_EQ(reply->diagnostics[1].arguments.size(), 2u);
    EXPECT_EQ(reply->diagnostics[1].arguments[0], std::u16string(128, u'\u00e9'));
    EXPECT_EQ(reply->diagnostics[1].arguments[1], u"name");
    EXPECT_EQ(reply->diagnostics[2].argumentCount, 255) << "255 stands for more";
    EXPECT_EQ(reply->diagnostics[2].arguments, std::vector<std::u16string>(255, u"a"));
    EXPECT_EQ(reply->diagnostics[3].argumentCount, 255);
    EXPECT_EQ(reply->diagnostics[3].arguments, std::vector<std::u16string>(255, u"b"));
    for (std::uint32_t i = 4; i < 16; ++i) {
        EXPECT_EQ(reply->diagnostics[i].code, 100 + i - 4);
        EXPECT_EQ(reply->diagnostics[i].line, static_cast<std::int32_t>(i - 1));
    }
}

TEST(DryRunReply, DiagnosticsThatTakeTheWholeBudgetLeaveNoRoomForRecords) {
    // 16 diagnostics of 8 arguments of 128 units take 16 x (11 + 8 x 258) = 33,200 bytes: more than
    // the budget, so not even the smallest record fits.
    SandboxRunResult result;
    result.status = DryRunStatus::CompileError;
    for (int i = 0; i < 16; ++i)
        result.diagnostics.emplace_back(static_cast<scripting::DiagnosticCode>(1), 1, 1, std::vector<std::string>(8, std::string(128, 'z')));
    // A single default record without text, the smallest there is, so a missing record can only be
    // due to the room already used.
    SimulatedDesktop world;
    world.AppendEffect(SandboxEffect{});
    const std::vector<std::uint8_t> bytes = WriteDryRunReply(result, world);
    const std::optional<wire::Reply> reply = wire::Decode(bytes);
    ASSERT_TRUE(reply);
    // The budget holds back records only; the diagnostics are all written even though they exceed
    // it.
    EXPECT_EQ(reply->diagnostics.size(), 16u);
    EXPECT_EQ(reply->effects.size(), 0u);
    // The flag is set even when not one record was written, so the reader can tell a log that was
    // left out from a run without effects.
    EXPECT_EQ(reply->truncated, 1);
}

}  // namespace
}  // namespace vn::sandbox
