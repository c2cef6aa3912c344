// A dry run end to end: the configuration window stand-in sends Vantrel.exe request 88 with a desktop of
// one monitor, two windows and a clipboard, and the reply tells what the script would have done; a
// script that reaches outside the sandbox is refused without touching anything, and an endless one is
// stopped and leaves the channel serving.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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
    DryRunPayload& U8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    DryRunPayload& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    DryRunPayload& I32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        return U16(bits & 0xFFFF).U16(bits >> 16);
    }
    DryRunPayload& Text(std::string_view utf8) {
        const std::u16string text = base::Utf8ToUtf16(utf8);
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

// The script on one 1920 x 1080 monitor with Notepad in front of Calculator and "hello" on the clipboard.
std::string DryRunRequestHex(std::string_view script) {
    DryRunPayload payload;
    payload.Text(script).U8(1).U8(1);
    payload.Rect(0, 0, 1920, 1080).Rect(0, 0, 1920, 1040).Text("\\\\.\\DISPLAY1").U16(96);
    payload.U8(2);
    payload.I32(101).Text("Untitled - Notepad").Text("Notepad").Text("notepad.exe").Rect(100, 100, 800, 600).U8(0).U8(0);
    payload.I32(102).Text("Calculator").Text("CalcFrame").Text("calc.exe").Rect(300, 200, 400, 500).U8(0).U8(0);
    payload.I32(101).I32(101).I32(500).I32(400).Text("hello").U8(0);
    return payload.Hex();
}

struct DecodedEffect {
    std::uint32_t time = 0;
    std::uint16_t line = 0;
    std::uint8_t kind = 0;
    std::string text;
};

struct DecodedDryRun {
    std::uint8_t status = 0xFF;
    std::string error;
    std::uint16_t line = 0;
    std::vector<DecodedEffect> effects;
    bool wellFormed = false;
};

DecodedDryRun DecodeDryRunReply(std::string_view hex) {
    ReplyFields fields(hex);
    DecodedDryRun reply;
    reply.status = fields.U8();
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
        for (int skipped = 0; skipped < 2 + 5 * 4; ++skipped) (void)fields.U8();  // state, flags, window, x, y, w, h
        effect.text = fields.Text();
        reply.effects.push_back(effect);
    }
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
    for (const char c : keep) deleteScript += c == '\\' ? std::string("\\\\") : std::string(1, c);
    deleteScript += "\");\n";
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
    EXPECT_EQ(install.Folder().ReadFile(L"keep.txt").value_or(""), "kept");

    const DecodedDryRun stopped = DecodeDryRunReply(replies[2]);
    EXPECT_EQ(stopped.status, 3);
    EXPECT_EQ(stopped.error, "the run went on too long and was stopped; a repeat that never ends is the usual cause");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("reply 1 2 3 "); }), 2)
        << "the hello after the stopped run is answered";

    ASSERT_TRUE(ProgramRun::PostClose(link.mainWindow));
    EXPECT_EQ(link.run->WaitForExit(30s), 0u);
}

}  // namespace
}  // namespace vn::testing
