// The Keyboard builtins that read: key and lock states, a window's keyboard layout and its name, and
// the wait for the modifiers to be let go; and KeyboardSetLayout, which only posts a request.
#include <algorithm>
#include <array>
#include <cstdint>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Builtins/Keyboard/KeyCombo.h"
#include "Builtins/Keyboard/LayoutArgument.h"
#include "Builtins/Keyboard/ModifierWait.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using base::StringId;

// Upper limit for the script's timeout, so one call waits a minute at most.
constexpr std::int64_t kLongestModifierWaitMs = 60'000;
constexpr std::size_t kSystemLineMaxUnits = 1024;

// Shared frame of the four key queries: it checks the argument, then lets the callback turn the
// platform's state into a value. The callback is a plain function pointer, so the lambdas passed
// in cannot capture anything.
BuiltinResult KeyStateQuery(BuiltinId id, std::span<const Value> args, Value (*answer)(IInputPlatform&, int)) {
    BuiltinResult result;
    int key = 0;
    if (!ReadVirtualKeyArgument(id, args, result, key)) return result;
    result.value = answer(CurrentInputPlatform(), key);
    return result;
}

// The low 16 bits of a layout handle are its language id: 0x04070409 gives 0x0409. A null window
// or a layout that cannot be read gives 0, which the callers take as "no language".
std::uint16_t WindowLanguageId(IInputPlatform& platform, WindowHandle window) {
    if (window == WindowHandle::Null) return 0;
    const std::optional<std::uintptr_t> layout = platform.WindowKeyboardLayout(window);
    return layout ? static_cast<std::uint16_t>(*layout & 0xFFFF) : 0;
}

// The first installed layout of the language; for a bare primary language (below 1024) any of its
// sublanguages.
std::optional<std::uintptr_t> FindLayout(IInputPlatform& platform, std::uint16_t languageId) {
    // 0 is what ReadLayoutArgument returns for a value it could not read as a language, so there
    // is nothing to search for.
    if (languageId == 0) return std::nullopt;
    const std::vector<std::uintptr_t> layouts = platform.InstalledKeyboardLayouts();
    // Exact matches are tried over the whole list first, so a looser match earlier in the list
    // cannot win over an exact one.
    for (const std::uintptr_t layout : layouts)
        if ((layout & 0xFFFF) == languageId) return layout;
    // The low 10 bits are the primary language. 0x0009 finds an installed 0x0409, since 0x0409 &
    // 0x3FF is 0x0009; an id with a sublanguage, such as 0x0809, must match exactly.
    if (languageId < 1024)
        for (const std::uintptr_t layout : layouts)
            if ((layout & 0x3FF) == languageId) return layout;
    return std::nullopt;
}

// Names the layout as the script gave it: a number as four hex digits, so 1031 shows as 0x0407,
// and a text as written but cut to the line limit.
void PrintLayoutNotInstalled(const Value& layout, std::uint16_t languageId) {
    std::u16string named;
    if (layout.Type() == TypeCode::Integer) {
        char16_t hex[16];
        const std::array<base::PrintfArgument, 1> id{std::uint64_t{languageId}};
        base::FormatShortText(hex, u"0x%04X", id);
        named = hex;
    } else {
        named = layout.AsText().substr(0, kSystemLineMaxUnits);
    }
    // The inserts are views, so named has to stay alive and unchanged until the line is formatted.
    const std::array<base::PrintfArgument, 2> inserts{std::u16string_view(u"KeyboardSetLayout"),
                                                      std::u16string_view(named)};
    auto line = base::FormatPrintfText(base::LoadLocalizedString(StringId::KeyboardLayoutNotInstalled), inserts);
    // If the localized text cannot be formatted with these inserts, the English one is used; if
    // that fails as well, no line is printed.
    if (!line) line = base::FormatPrintfText(base::EnglishText(StringId::KeyboardLayoutNotInstalled), inserts);
    if (line) base::PrintSystemLine(CutToUnits(std::move(*line), kSystemLineMaxUnits));
}

}  // namespace

BuiltinResult Bi_KeyboardGetKeyState(std::span<const Value> args, ExecutionContext&) {
    return KeyStateQuery(BuiltinId::KeyboardGetKeyState, args, [](IInputPlatform& platform, int key) {
        // The physical "down" bit of the asynchronous state with the toggle bit of the thread's state.
        const auto bits = static_cast<std::uint16_t>((platform.AsyncKeyState(key) & 0x8000) | (platform.KeyState(key) & 1));
        // The cast to a signed 16-bit value makes a held key negative: 0x8000 becomes -32768, and
        // 0x8001, held and toggled, becomes -32767.
        return Value::Integer(static_cast<std::int16_t>(bits));
    });
}

BuiltinResult Bi_KeyboardGetKeyStateAsync(std::span<const Value> args, ExecutionContext&) {
    return KeyStateQuery(BuiltinId::KeyboardGetKeyStateAsync, args, [](IInputPlatform& platform, int key) {
        // Passed on unmasked, unlike KeyboardGetKeyState, which keeps only the "down" bit of this
        // value.
        return Value::Integer(platform.AsyncKeyState(key));
    });
}

BuiltinResult Bi_KeyboardIsKeyDown(std::span<const Value> args, ExecutionContext&) {
    return KeyStateQuery(BuiltinId::KeyboardIsKeyDown, args, [](IInputPlatform& platform, int key) {
        // The "down" bit is the sign bit of the 16-bit state, so a negative value means that the
        // key is held.
        return Value::Bool(platform.AsyncKeyState(key) < 0);
    });
}

BuiltinResult Bi_KeyboardIsKeyToggled(std::span<const Value> args, ExecutionContext&) {
    return KeyStateQuery(BuiltinId::KeyboardIsKeyToggled, args, [](IInputPlatform& platform, int key) {
        // The toggle is the low bit of the thread's key state; the "down" bit plays no part here.
        return Value::Bool((platform.KeyState(key) & 1) != 0);
    });
}

BuiltinResult Bi_KeyboardGetLayout(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardGetLayout, args, result)) return result;
    // 0 when the window is null or its layout cannot be read; the call itself does not fail.
    result.value = Value::Integer(WindowLanguageId(CurrentInputPlatform(), args[0].AsWindow()));
    return result;
}

BuiltinResult Bi_KeyboardGetLayoutName(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardGetLayoutName, args, result)) return result;
    IInputPlatform& platform = CurrentInputPlatform();
    // A window without a known language gives an empty text.
    result.value = Value::Text(LanguageIdToCultureName(WindowLanguageId(platform, args[0].AsWindow()), platform));
    return result;
}

// True means that the request was posted, not that the layout has changed. Only an argument of the
// wrong type fails the call; an unusable window or a layout that is not installed gives false.
BuiltinResult Bi_KeyboardSetLayout(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardSetLayout, args, result)) return result;
    IInputPlatform& platform = CurrentInputPlatform();
    bool accepted = false;
    const std::uint16_t languageId = ReadLayoutArgument(args[1], accepted, platform);
    if (!accepted) {
        result.Fail(StringId::KeyboardLayoutInvalid);
        return result;
    }
    const WindowHandle window = args[0].AsWindow();
    // Checked before the layout is looked up, so a window that is gone gives false without a
    // printed line about the layout.
    if (window == WindowHandle::Null || !platform.IsWindow(window)) {
        result.value = Value::Bool(false);
        return result;
    }
    // An argument that was accepted but not understood arrives here as 0, finds no layout and is
    // reported like one that is not installed.
    const std::optional<std::uintptr_t> layout = FindLayout(platform, languageId);
    if (!layout) {
        PrintLayoutNotInstalled(args[1], languageId);
        result.value = Value::Bool(false);
        return result;
    }
    // The window's own thread makes the switch when it reads the request.
    result.value = Value::Bool(platform.PostLayoutRequest(window, *layout));
    return result;
}

BuiltinResult Bi_KeyboardWaitForModifiersReleased(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::KeyboardWaitForModifiersReleased, args, result)) return result;
    IInputPlatform& platform = CurrentInputPlatform();
    // Clamped before the cast, so a negative timeout becomes 0 instead of a huge unsigned number,
    // and 90000 becomes 60000.
    const auto timeoutMs = static_cast<std::uint64_t>(std::clamp<std::int64_t>(args[0].AsInteger(), 0, kLongestModifierWaitMs));
    // The wait takes a point in time on the platform's tick count, not a duration, and also gets
    // the stop token of the run.
    result.value = Value::Bool(WaitForModifiersReleased(platform.TickCount() + timeoutMs, context.stopToken, platform));
    return result;
}

}  // namespace vn::scripting
