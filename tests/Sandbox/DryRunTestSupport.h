#pragma once
// What the dry run's tests share: a request with one monitor and a few windows, its answer decoded by
// the tests' own wire reader, and the texts the answers carry.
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

namespace vn::sandbox::test_support {


inline constexpr std::size_t kMaxReplyBytes = 32740;
inline constexpr std::uint8_t kPrint = static_cast<std::uint8_t>(SandboxEffectKind::Print);
inline constexpr std::uint8_t kWait = static_cast<std::uint8_t>(SandboxEffectKind::Wait);

inline std::u16string U(std::string_view utf8) { return base::Utf8ToUtf16(utf8); }
inline std::u16string Str(base::StringId id) { return base::LoadLocalizedString(id); }
inline std::u16string TooLong() { return Str(base::StringId::RunStepLimitExceeded); }
inline std::u16string NotAvailable() { return Str(base::StringId::NotAvailableInSandbox); }

inline wire::Window MakeWindow(std::int32_t id, std::u16string title) {
    wire::Window window;
    window.id = id;
    window.title = std::move(title);
    window.className = u"Frame";
    window.executableName = u"app.exe";
    return window;
}

// A request any client could send: one full-HD monitor, two windows, something on the clipboard.
inline wire::Request BaseRequest(std::string_view script = "UtilityPrint(\"hi\");") {
    wire::Request request;
    request.script = U(script);
    wire::Window notes = MakeWindow(7, u"Notes - todo.txt");
    notes.className = u"NotesFrame";
    notes.executableName = u"notes.exe";
    notes.x = 100;
    notes.y = 50;
    wire::Window calculator = MakeWindow(9, u"Calculator");
    calculator.x = -10;
    calculator.y = 20;
    calculator.width = 320;
    calculator.height = 480;
    request.windows = {notes, calculator};
    request.contextWindowId = 7;
    request.foregroundWindowId = 9;
    request.clipboard = u"hello";
    request.answers = {1};
    return request;
}

// Reply 89 decoded; none with a failure recorded when the handler gave no reply or one that breaks
// its layout or its size.
inline std::optional<wire::Reply> Answer(const wire::Request& request, std::stop_token stop = {}) {
    SandboxDryRunRequests handler;
    const std::vector<std::uint8_t> payload = wire::Encode(request);
    const std::optional<std::vector<std::uint8_t>> bytes = handler.AnswerDryRun(payload, stop);
    if (!bytes) {
        ADD_FAILURE() << "a valid request got no reply";
        return std::nullopt;
    }
    EXPECT_LE(bytes->size(), kMaxReplyBytes);
    std::optional<wire::Reply> reply = wire::Decode(*bytes);
    if (!reply) ADD_FAILURE() << "reply 89 does not follow its layout";
    return reply;
}

inline std::optional<wire::Reply> AnswerScript(std::string_view script) { return Answer(BaseRequest(script)); }

// Bytes of the reply before its effects: status, diagnostics, error text, line.
inline std::size_t HeadBytes(const wire::Reply& reply) {
    std::size_t bytes = 1 + 2;
    for (const wire::Diagnostic& diagnostic : reply.diagnostics) {
        bytes += 2 + 4 + 4 + 1;
        for (const std::u16string& argument : diagnostic.arguments) bytes += 2 + 2 * argument.size();
    }
    return bytes + 2 + 2 * reply.errorText.size() + 2;
}

// The world a direct run works on: one monitor, one window.
inline SimulatedDesktop MakeWorld() {
    SimulatedDesktop world;
    SimulatedMonitor monitor;
    monitor.width = 1920;
    monitor.height = 1080;
    monitor.workWidth = 1920;
    monitor.workHeight = 1040;
    EXPECT_TRUE(world.AddMonitor(monitor));
    SandboxWindowSpec window;
    window.id = 7;
    window.title = u"Notes";
    window.width = 800;
    window.height = 600;
    EXPECT_TRUE(world.AddWindow(window));
    return world;
}

inline std::optional<wire::Reply> DecodeWritten(const SandboxRunResult& result, const SimulatedDesktop& world) {
    const std::vector<std::uint8_t> bytes = WriteDryRunReply(result, world);
    EXPECT_LE(bytes.size(), kMaxReplyBytes);
    std::optional<wire::Reply> reply = wire::Decode(bytes);
    if (!reply) ADD_FAILURE() << "reply 89 does not follow its layout";
    return reply;
}

// --- Request 88 ---

}  // namespace vn::sandbox::test_support
