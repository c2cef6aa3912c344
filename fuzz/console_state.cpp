// The diagnostic console's outside input and text helpers. The first byte picks one:
//   0 console.toml text: parsing never fails, and the written text reads back as the same state.
//   1 the call-context scan: every context is a call still open, with a non-negative argument index.
//   2 tip wrapping (the rest as little-endian UTF-16): no line is wider than 80 columns unless it is one
//     character, and no character is lost but the blanks at the breaks.
//   3 a typed script as an action: blank-trimmed, ended with ";" or "}", or nothing for a blank text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Console/ConsoleActionBody.h"
#include "Console/ConsoleState.h"
#include "Console/ScriptCompletion.h"

namespace {

using namespace vn::app;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "console_state: %s\n", what);
    std::abort();
}

bool IsWide(char16_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

void CheckState(std::string_view text) {
    const ConsoleState state = ConsoleSettingsStore::ParseText(text);
    if (!std::isfinite(state.scriptSplitRatio)) Fail("ratio not finite");
    const ConsoleState back = ConsoleSettingsStore::ParseText(ConsoleSettingsStore::Write(state));
    if (!SameConsoleState(state, back)) Fail("round trip changed the state");
}

void CheckScan(std::string_view text) {
    std::size_t opens = 0;
    for (const char c : text) opens += c == '(';
    const auto contexts = ScanCallContexts(text);
    if (contexts.size() > opens) Fail("more contexts than parentheses");
    for (const CallContext& context : contexts)
        if (context.argumentIndex < 0) Fail("negative argument index");
}

void CheckWrap(std::u16string_view text) {
    const std::u16string wrapped = WrapTipText(text);
    std::size_t kept = 0;
    std::size_t start = 0;
    while (start <= wrapped.size()) {
        std::size_t end = wrapped.find(u'\n', start);
        if (end == std::u16string::npos) end = wrapped.size();
        std::size_t width = 0;
        std::size_t characters = 0;
        for (std::size_t i = start; i < end; ++i) {
            const bool pair = wrapped[i] >= 0xD800 && wrapped[i] <= 0xDBFF && i + 1 < end && wrapped[i + 1] >= 0xDC00 &&
                              wrapped[i + 1] <= 0xDFFF;
            width += !pair && IsWide(wrapped[i]) ? 2 : 1;
            ++characters;
            if (pair) ++i;
        }
        if (width > 80 && characters > 1) Fail("line wider than 80 columns");
        for (std::size_t i = start; i < end; ++i) kept += wrapped[i] != u' ';
        start = end + 1;
    }
    std::size_t original = 0;
    for (const char16_t c : text) original += c != u' ' && c != u'\n';
    if (kept != original) Fail("characters lost in wrapping");
}

void CheckBody(std::string_view bytes) {
    const std::u16string text = vn::base::Utf8ToUtf16(bytes);
    const auto body = MakeConsoleActionBody(text, "script");
    if (text.find_first_not_of(u" \t\r\n") == std::u16string::npos) {
        if (body) Fail("a blank text made a body");
        return;
    }
    if (!body) return;  // text that does not convert cleanly may trim to nothing
    const std::string& script = body->SelectedText();
    if (script.empty()) Fail("empty script");
    if (script.back() != ';' && script.back() != '}') Fail("script not ended");
    const char first = script.front();
    if (first == ' ' || first == '\t' || first == '\r' || first == '\n') Fail("leading blank kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0: CheckState(rest); break;
        case 1: CheckScan(rest); break;
        case 2: {
            std::u16string text;
            for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
                text += static_cast<char16_t>(static_cast<unsigned char>(rest[i]) | (static_cast<unsigned char>(rest[i + 1]) << 8));
            CheckWrap(text);
            break;
        }
        case 3: CheckBody(rest); break;
    }
    return 0;
}
