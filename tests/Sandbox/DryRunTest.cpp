// Dry runs through request 88: how a run ends and where, the effects it leaves, and what stops it
// from outside (a deadline, the channel's stop).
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

// Runs small scripts and steps documents in the sandbox and checks the status, error text, line
// and effects that come back. Most tests go the whole way round: a request is encoded, answered by
// the handler and decoded by the tests' own reader. Others call RunSandboxDryRun on a
// SimulatedDesktop directly, because the world keeps the whole effect log while a reply may carry
// only part of it, and because a direct run can be given its own deadline. Status 0 means
// finished, 1 not compiled, 2 a run error and 3 stopped. Run lines are 0-based, with 0xFFFF for
// none.
TEST(DryRun, ASourceThatDoesNotCompileGivesTheCompilersDiagnostics) {
    const struct {
        const char* name;
        std::uint8_t form;
        std::string source;
    } kRows[] = {
        {"an unclosed call", 1, "UtilityPrint(\"x\";\n"},
        {"a missing operand on the second line", 1, "UtilityPrint(\"x\");\nx = ;\n"},
        {"an unknown builtin", 1, "NoSuchBuiltinAnywhere(1);\n"},
        {"a steps document with an unknown step", 0, "[[steps]]\nid = 1\nop = 'bogus'\n"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // What the compiler itself reports for this source.
        scripting::Program program;
        std::vector<std::string> messages;
        std::vector<scripting::Diagnostic> expected;
        scripting::LineTable lines;
        // The form chooses the compiler here just as the request's form byte does below: 1 for
        // script text, 0 for steps. Taking the expected diagnostics from the compiler keeps codes
        // and columns out of the table.
        const bool compiled = row.form == 1 ? scripting::CompileScriptText(row.source, program, messages, &expected,
                                                                            scripting::kScriptTextNormalMode, &lines)
                                            : scripting::CompileSteps(row.source, program, messages, &expected, &lines);
        // A row that compiled, or failed without a diagnostic, would leave nothing to compare, so
        // both are ruled out before the request is sent.
        ASSERT_FALSE(compiled);
        ASSERT_FALSE(expected.empty());

        wire::Request request = BaseRequest();
        request.form = row.form;
        request.script = U(row.source);
        const std::optional<wire::Reply> reply = Answer(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 1);
        // The reply carries at most 16 diagnostics, in the compiler's order, so a source with 20
        // would be checked on its first 16.
        ASSERT_EQ(reply->diagnostics.size(), std::min<std::size_t>(expected.size(), 16));
        for (std::size_t i = 0; i < reply->diagnostics.size(); ++i) {
            const wire::Diagnostic& got = reply->diagnostics[i];
            EXPECT_EQ(got.code, expected[i].code);
            EXPECT_EQ(got.line, static_cast<std::int32_t>(expected[i].line)) << "a diagnostic's line stays 1-based";
            EXPECT_EQ(got.column, static_cast<std::int32_t>(expected[i].column));
            // The counts must agree before the loop below indexes both lists. The arguments are
            // compared whole, so a new row needs arguments of at most 128 units, the longest the
            // wire reader accepts.
            ASSERT_EQ(got.arguments.size(), expected[i].arguments.size());
            for (std::size_t a = 0; a < got.arguments.size(); ++a) EXPECT_EQ(got.arguments[a], U(expected[i].arguments[a]));
        }
        EXPECT_TRUE(reply->errorText.empty()) << "the compiler's texts are not part of the reply";
        // Nothing ran, so there is no line to report; 0 would mean the first source line.
        EXPECT_EQ(reply->line, 0xFFFF);
        EXPECT_EQ(reply->truncated, 0);
        EXPECT_TRUE(reply->effects.empty());
    }
}

// Eleven waits of 60000 ms, one per source line, so a wait's index is also its 0-based line. Ten
// bring the simulated clock to 600000; the eleventh would take it to 660000, past the limit.
std::string ElevenWaits() {
    std::string script;
    for (int i = 0; i < 11; ++i) script += "UtilityWait(60000);\n";
    return script;
}

TEST(DryRun, ReportsHowTheRunEndedAndWhere) {
    const struct {
        const char* name;
        std::string script;
        std::uint8_t status;
        std::u16string errorText;
        std::uint16_t line;  // 0-based
        std::size_t effects;
    } kRows[] = {
        {"a script that finishes", "UtilityPrint(\"a\");\nUtilityPrint(\"b\");\n", 0, u"", 0xFFFF, 2},
        {"an endless loop calling StringGetLength",
         "n = 0;\nfor (i = 0; true; i = i + 1) {\n    n = StringGetLength(\"abc\");\n}\n", 3, TooLong(), 2, 0},
        {"an endless loop calling no builtin: the first instruction's line", "\n\nx = 1;\nfor (i = 0; true; i = i + 1) { }\n", 3,
         TooLong(), 2, 0},
        {"eleven waits of a minute: the eleventh passes the clock's limit", ElevenWaits(), 3, u"UtilityWait: " + TooLong(), 10, 10},
        {"a builtin outside the sandbox", "UtilityPrint(\"before\");\n\nFileDelete(\"nothing-to-delete.txt\");\nUtilityPrint(\"after\");\n",
         2, u"FileDelete: " + NotAvailable(), 2, 1},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::optional<wire::Reply> reply = AnswerScript(row.script);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_TRUE(reply->diagnostics.empty());
        // Compared as UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(base::Utf16ToUtf8(reply->errorText), base::Utf16ToUtf8(row.errorText));
        EXPECT_EQ(reply->line, row.line);
        EXPECT_EQ(reply->truncated, 0);
        // Effects logged before the end are kept and the failing call adds none: "before" is there
        // without "after", and ten waits are there without the eleventh.
        EXPECT_EQ(reply->effects.size(), row.effects);
    }
}

TEST(DryRun, ElevenWaitsLogTenAndStopAtTheEleventh) {
    const std::optional<wire::Reply> reply = AnswerScript(ElevenWaits());
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->effects.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reply->effects[i].kind, kWait);
        EXPECT_EQ(reply->effects[i].x, 60000);
        // The first record says 60000 and the tenth 600000.
        EXPECT_EQ(reply->effects[i].time, 60000u * (i + 1)) << "a wait's record carries the clock after it";
        EXPECT_EQ(reply->effects[i].line, i);
    }
}

TEST(DryRun, FileDeleteDeletesNothing) {
    // A real file on the host, named after the current clock tick so that repeated runs do not
    // meet each other's files.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("vn-dry-run-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".txt");
    { std::ofstream(file) << "keep me"; }
    // The stream above was a temporary closed at the end of its statement, so the file is complete
    // and the test holds no open handle that could itself prevent a deletion.
    ASSERT_TRUE(std::filesystem::exists(file));
    std::string path;
    for (const char c : file.string()) {
        // The path goes into a quoted script string, where a backslash or a quote needs a
        // backslash before it: C:\a.txt becomes C:\\a.txt.
        if (c == '\\' || c == '"') path += '\\';
        path += c;
    }
    const std::optional<wire::Reply> reply = AnswerScript("FileDelete(\"" + path + "\");\n");
    // Looked up after the run but before the test's own clean-up, which would otherwise hide the
    // answer. The clean-up comes before the assertions because a failed ASSERT_TRUE returns at
    // once and would leave the file behind.
    const bool stillThere = std::filesystem::exists(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 2);
    // Spelled out rather than taken from NotAvailable(), so the wording itself is checked too.
    EXPECT_EQ(base::Utf16ToUtf8(reply->errorText), "FileDelete: not available in the sandbox");
    EXPECT_EQ(reply->line, 0);
    EXPECT_TRUE(stillThere);
}

// --- The effects in the reply ---

TEST(DryRun, EffectsCarryTheirKindTimeAndLine) {
    const std::optional<wire::Reply> reply = AnswerScript(
        "\n"
        "UtilityWait(1500);\n"
        "UtilityPrint(\"x\");\n"
        "UtilityWait(-5);\n"
        "UtilityWait(90000);\n"
        "UtilityPrint(StringFromNumber(UtilityGetTickCount(), 0, true));\n"
        "WindowWaitFor(\"^notes\", 5000);\n"
        "WindowWaitFor(\"no such window\", 2500);\n"
        "UtilityPrint(\"\u00e9t\u00e9 \U0001F600\");\n");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->line, 0xFFFF);
    EXPECT_TRUE(reply->errorText.empty());
    EXPECT_EQ(reply->truncated, 0);
    const struct {
        std::uint8_t kind;
        std::uint32_t time;
        std::uint16_t line;
        std::int32_t x;
        std::u16string text;
    } kExpected[] = {
        {kWait, 1500, 1, 1500, u""},
        {kPrint, 1500, 2, 0, u"x"},
        // A negative wait waits nothing and logs nothing; one above a minute waits a minute.
        {kWait, 61500, 4, 60000, u""},
        {kPrint, 61500, 5, 0, u"61500"},
        // A window that is there ends the first wait at once.
        {kWait, 64000, 7, 2500, u""},
        {kPrint, 64000, 8, 0, u"\u00e9t\u00e9 \U0001F600"},
    };
    // Has to stop the test on a mismatch, since the loop indexes the reply by the expected table's
    // length.
    ASSERT_EQ(reply->effects.size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        SCOPED_TRACE(i);
        const wire::Effect& effect = reply->effects[i];
        EXPECT_EQ(effect.kind, kExpected[i].kind);
        EXPECT_EQ(effect.time, kExpected[i].time);
        EXPECT_EQ(effect.line, kExpected[i].line);
        EXPECT_EQ(effect.x, kExpected[i].x);
        EXPECT_EQ(effect.text, kExpected[i].text);
        // Window id, state, flags and the rest of the rectangle mean nothing for a print or a wait
        // and must arrive as zero.
        EXPECT_EQ(effect.state, 0);
        EXPECT_EQ(effect.flags, 0);
        EXPECT_EQ(effect.windowId, 0);
        EXPECT_EQ(effect.y, 0);
        EXPECT_EQ(effect.width, 0);
        EXPECT_EQ(effect.height, 0);
    }
}

TEST(DryRun, AStepsDocumentRunsWithTheStepsPositionAsItsLine) {
    wire::Request request = BaseRequest();
    request.form = 0;
    request.script =
        u"[[steps]]\nid = 1\nop = 'call'\nfn = 'UtilityWait'\nargs = [250]\n\n"
        u"[[steps]]\nid = 2\nop = 'call'\nfn = 'UtilityPrint'\nargs = ['from steps']\n";
    const std::optional<wire::Reply> reply = Answer(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0);
    ASSERT_EQ(reply->effects.size(), 2u);
    EXPECT_EQ(reply->effects[0].kind, kWait);
    EXPECT_EQ(reply->effects[0].line, 0);
    EXPECT_EQ(reply->effects[1].kind, kPrint);
    EXPECT_EQ(reply->effects[1].line, 1);
    // The print comes after the 250 ms wait, so it carries the clock that wait left.
    EXPECT_EQ(reply->effects[1].time, 250u);
    EXPECT_EQ(reply->effects[1].text, u"from steps");
}

TEST(DryRun, TheContextWindowIsTheTriggersWindow) {
    const struct {
        const char* name;
        std::int32_t contextId;
        std::size_t waits;  // a live window never closes by itself, so waiting on it takes the whole time
    } kRows[] = {
        {"a context window", 7, 1},
        {"another context window", 9, 1},
        {"no context window", 0, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // The wait serves as a probe. Ids 7 and 9 are windows of BaseRequest, so waiting for one
        // to close uses up the 250 ms and logs one record; with id 0 there is no window to wait
        // for, and the call ends without a record or an error.
        wire::Request request = BaseRequest("WindowWaitClose(ContextGetWindow(), 250);\n");
        request.contextWindowId = row.contextId;
        const std::optional<wire::Reply> reply = Answer(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 0) << base::Utf16ToUtf8(reply->errorText);
        ASSERT_EQ(reply->effects.size(), row.waits);
        // The row without a context window has no first record to look at.
        if (row.waits) {
            EXPECT_EQ(reply->effects[0].kind, kWait);
            EXPECT_EQ(reply->effects[0].x, 250);
        }
    }
}

TEST(DryRun, AnEffectKeepsTheFirst256UnitsOfItsText) {
    const std::string script = "UtilityPrint(StringRepeat(\"ab\", 5000));\n";
    SimulatedDesktop world = MakeWorld();
    // The text is 10000 units long and 256 are kept, which is 128 times "ab". The direct run shows
    // that the cut is already made in the world's log, before a reply is written.
    const SandboxRunResult result = RunSandboxDryRun(script, kScriptTextForm, world, 0);
    EXPECT_EQ(result.status, DryRunStatus::Finished) << result.errorText;
    ASSERT_EQ(world.Effects().size(), 1u);
    std::u16string expected;
    for (int i = 0; i < 128; ++i) expected += u"ab";
    EXPECT_EQ(world.Effects()[0].text, expected);

    const std::optional<wire::Reply> reply = AnswerScript(script);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->effects.size(), 1u);
    EXPECT_EQ(reply->effects[0].text, expected);
}

std::string Prints(int count) {
    return "t = StringRepeat(\"p\", 100);\nfor (i = 0; i < " + std::to_string(count) + "; i = i + 1)\n    UtilityPrint(t);\n";
}

TEST(DryRun, ALogTooBigForTheReplySendsTheFirstRecordsThatFit) {
    const struct {
        const char* name;
        int prints;
        std::uint8_t status;
        std::u16string errorText;
        std::uint16_t line;
    } kRows[] = {
        {"a full log", 2000, 0, u"", 0xFFFF},
        {"one print more than the log holds", 2001, 3, u"UtilityPrint: " + TooLong(), 2},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SimulatedDesktop world = MakeWorld();
        const SandboxRunResult result = RunSandboxDryRun(Prints(row.prints), kScriptTextForm, world, 0);
        EXPECT_EQ(static_cast<std::uint8_t>(result.status), row.status);
        // Both rows end with a full log: 2000 prints just fit and the run finishes, while print
        // 2001 finds no room and stops the run.
        EXPECT_EQ(world.Effects().size(), kMaxEffects);

        // A second run of the same script, this time through the handler, whose reply has room for
        // only the beginning of that log.
        const std::optional<wire::Reply> reply = AnswerScript(Prints(row.prints));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, row.status);
        EXPECT_EQ(base::Utf16ToUtf8(reply->errorText), base::Utf16ToUtf8(row.errorText));
        EXPECT_EQ(reply->line, row.line);
        EXPECT_EQ(reply->truncated, 1);
        const std::size_t record = wire::EffectBytes(100);
        const std::size_t head = HeadBytes(*reply);
        // 32737 is the 32740-byte limit less three bytes for the truncated flag and the effect
        // count. A record here takes 31 + 200 = 231 bytes. With no error text the head is 7 bytes,
        // so (32737 - 7) / 231 gives 141 records; a longer error text leaves less room for them.
        EXPECT_EQ(reply->effects.size(), (32737 - head) / record) << "as many as fit";
        EXPECT_LE(head + 3 + reply->effects.size() * record, kMaxReplyBytes);
        for (const wire::Effect& effect : reply->effects) {
            EXPECT_EQ(effect.kind, kPrint);
            EXPECT_EQ(effect.line, 2);
            EXPECT_EQ(effect.text, std::u16string(100, u'p'));
        }
    }
}

TEST(DryRun, ARunErrorWithALongTextIsCutIn) {
    // No builtin fails with a text this long, so a run's result is given one as a run would.
    SimulatedDesktop world = MakeWorld();
    SandboxRunResult result = RunSandboxDryRun("UtilityPrint(\"x\");\nFileDelete(\"a\");\n", kScriptTextForm, world, 0);
    ASSERT_EQ(result.status, DryRunStatus::RunError);
    // 600 more units put the text over the 512 that the reply allows, whatever the length of the
    // localized part.
    result.errorText += std::string(600, '!');
    // Writes the reply from the altered result and the world the run left, without going through
    // the handler, which would do a run of its own.
    const std::optional<wire::Reply> reply = DecodeWritten(result, world);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 2);
    // The cut drops the end, so the builtin's name at the front survives.
    ASSERT_EQ(reply->errorText.size(), 512u);
    EXPECT_EQ(reply->errorText.substr(0, 12), u"FileDelete: ");
    EXPECT_EQ(reply->line, 1);
    ASSERT_EQ(reply->effects.size(), 1u);
    EXPECT_EQ(reply->effects[0].text, u"x");
}

// --- Runs that are stopped from outside ---

// Sorts a long text for ever, printing once a round: a stop shows as string 541 alone with fewer
// records than the log holds, where a run that was not stopped would fill the log first.
constexpr std::string_view kSortForEver =
    "t = StringRepeat(\"delta\\ncharlie\\nbravo\\nalpha\\n\", 1000);\n"
    "for (i = 0; true; i = i + 1) {\n"
    "    UtilityPrint(\"round\");\n"
    "    s = StringSortLines(t, false, false);\n"
    "}\n";

void ExpectStoppedFromOutside(const SandboxRunResult& result, const SimulatedDesktop& world) {
    EXPECT_EQ(result.status, DryRunStatus::Stopped);
    // The bare text without a builtin's name; a run stopped by its full log would say
    // "UtilityPrint: " first.
    EXPECT_EQ(result.errorText, base::Utf16ToUtf8(TooLong()));
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_TRUE(result.line == 0 || result.line == 2 || result.line == 3) << result.line;
    EXPECT_LT(world.Effects().size(), kMaxEffects);
    EXPECT_FALSE(world.Stopped()) << "the world did not stop the run";
}

TEST(DryRun, AShortDeadlineStopsALongComputation) {
    SimulatedDesktop world = MakeWorld();
    // The empty stop token leaves the deadline as the only outside stop. It is real time: the
    // script never waits, so the simulated clock does not move.
    const SandboxRunResult result = RunSandboxDryRun(kSortForEver, kScriptTextForm, world, 0, {}, std::chrono::milliseconds(200));
    ExpectStoppedFromOutside(result, world);
}

TEST(DryRun, AStopFromAnotherThreadEndsTheRun) {
    SimulatedDesktop world = MakeWorld();
    // Declared before the thread that refers to it, so it is destroyed after that thread has been
    // joined.
    std::stop_source stop;
    std::jthread stopper([&stop] {
        // Gives the run time to get going. An earlier request would not be lost, since a stop
        // source stays stopped once asked.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    // The ten-minute deadline is far beyond the 50 ms, so it does not compete with the token.
    const SandboxRunResult result =
        RunSandboxDryRun(kSortForEver, kScriptTextForm, world, 0, stop.get_token(), std::chrono::minutes(10));
    stopper.join();
    ExpectStoppedFromOutside(result, world);
}

TEST(DryRun, TheChannelsStopReachesTheRun) {
    std::stop_source stop;
    // Requested before the call, so the handler is handed a token that is already stopped and the
    // test depends on no timing.
    stop.request_stop();
    const std::optional<wire::Reply> reply =
        Answer(BaseRequest("n = 0;\nfor (i = 0; true; i = i + 1) {\n    n = StringGetLength(\"abc\");\n}\n"), stop.get_token());
    // A stopped run is still answered: the handler returns a full reply with the stopped status,
    // not an empty optional.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 3);
    EXPECT_EQ(reply->errorText, TooLong());
    EXPECT_TRUE(reply->effects.empty());
}

}  // namespace
}  // namespace vn::sandbox
