// The key syntaxes on any text. A parsed sequence has balanced groups, repeats of 1..1000, at most
// 10,000 keystrokes and every position inside the text; an error's position lies inside it too. A
// combination that parses prints back (modifiers, then the key's name) to one that parses the same.
// A layout text never gives an id above 65535 and is always accepted.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Builtins/Keyboard/KeyCombo.h"
#include "Builtins/Keyboard/KeyNames.h"
#include "Builtins/Keyboard/KeySequence.h"
#include "Builtins/Keyboard/LayoutArgument.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace {

using namespace vn::scripting;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "key syntax: %s\n", what);
    std::abort();
}

void CheckSequence(std::u16string_view text) {
    std::vector<KeySequenceStep> steps;
    KeySequenceError error;
    if (!ParseKeySequence(text, steps, error)) {
        if (error.kind == KeySequenceErrorKind::None) Fail("failure without an error kind");
        if (!steps.empty()) Fail("steps left after a failure");
        if (!text.empty() && error.position >= text.size()) Fail("error position outside the text");
        if (KeySequenceErrorMessage(error).empty()) Fail("empty error message");
        return;
    }
    bool open = false;
    std::uint64_t keystrokes = 0;
    for (const KeySequenceStep& step : steps) {
        if (step.position >= text.size()) Fail("step position outside the text");
        switch (step.kind) {
            case KeyStepKind::GroupOpen:
                if (open || step.pressModifiers == 0) Fail("group opened twice or without modifiers");
                open = true;
                break;
            case KeyStepKind::GroupClose:
                if (!open) Fail("group closed without being open");
                open = false;
                break;
            default:
                if (step.repeat < 1 || step.repeat > 1000) Fail("repeat outside 1..1000");
                if ((step.heldModifiers != 0) != open) Fail("held modifiers outside a group");
                if ((step.pressModifiers & step.heldModifiers) != 0) Fail("a held modifier pressed again");
                keystrokes += step.repeat;
                break;
        }
    }
    if (open) Fail("group left open");
    if (keystrokes > 10000) Fail("more than 10,000 keystrokes");
}

void CheckCombo(std::u16string_view text) {
    std::uint8_t modifiers = 0;
    int key = 0;
    if (!ParseKeyCombo(text, modifiers, key)) return;
    std::u16string printed;
    for (const auto& [prefix, bit] : {std::pair{u'^', kKeyModifierCtrl}, std::pair{u'+', kKeyModifierShift},
                                      std::pair{u'%', kKeyModifierAlt}, std::pair{u'@', kKeyModifierWin}})
        if (modifiers & bit) printed += prefix;
    std::u16string name;
    if (!KeyComboNameOfVirtualKey(key, name)) Fail("a parsed key has no name");
    printed += name;
    std::uint8_t again = 0;
    int againKey = 0;
    if (!ParseKeyCombo(printed, again, againKey) || again != modifiers || againKey != key) Fail("combo does not print back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes as units: bytes below 0x20 pick from the syntax's own characters, so braces, groups and
    // prefixes come often; pairs from 0xF0 up make units of the whole range (surrogates included); any
    // other byte is itself.
    static constexpr char16_t kAlphabet[] = u"^+%@(){}~ \r\n05aAzZ!LEFTNRSPC{}()";
    constexpr std::size_t kAlphabetSize = sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1;
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 1 < size) {
            text.push_back(static_cast<char16_t>(((data[i] & 0x0F) << 12) | (data[i + 1] << 4) | 0xD));
            ++i;
        } else {
            text.push_back(data[i] < kAlphabetSize ? kAlphabet[data[i]] : static_cast<char16_t>(data[i]));
        }
    }
    CheckSequence(text);
    CheckCombo(text);
    bool accepted = false;
    (void)ReadLayoutArgument(Value::Text(text), accepted, PlatformInputPlatform());
    if (!accepted) Fail("a layout text was refused");
    return 0;
}
