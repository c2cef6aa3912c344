#pragma once
// What the keyboard and mouse hooks tell the typed-text tracker (text expansion and autocorrect), and
// the lookup that decides whether an "unregistered" hotkey press is consumed. The hook manager installs
// both when it starts; before that and after it stops the null objects stand in: no text feature is
// active, no press completes a replacement, and no hotkey press is consumed.
//
// Thread: main (inside the hook procedures); implementations allocate nothing on ordinary keys.
#include <cstdint>

#include "Input/InputEvent.h"
#include "Settings/ModifierBits.h"

namespace vn::input {

class ITypedTextTracker {
public:
    virtual ~ITypedTextTracker() = default;
    // Text expansion or autocorrect is active: ordinary key presses go to OnKeyDown.
    virtual bool Active() const = 0;
    virtual void Reset() = 0;
    virtual void NoteInjectedKey(std::uint32_t virtualKey, char16_t character) = 0;
    // True when a replacement will be typed (the press is swallowed and typing begins).
    virtual bool OnKeyDown(std::uint32_t virtualKey, std::uint32_t scanCode, config::ModifierBits modifiers,
                           InputTime now) = 0;
    virtual void OnReplacementCompleted(InputTime now, bool applied) = 0;
};

class NullTypedTextTracker final : public ITypedTextTracker {
public:
    bool Active() const override { return false; }
    void Reset() override {}
    void NoteInjectedKey(std::uint32_t, char16_t) override {}
    bool OnKeyDown(std::uint32_t, std::uint32_t, config::ModifierBits, InputTime) override { return false; }
    void OnReplacementCompleted(InputTime, bool) override {}
};

class IUnregisteredHotkeyLookup {
public:
    virtual ~IUnregisteredHotkeyLookup() = default;
    // A trigger in mode "unregistered" for the key and modifiers applies to the window and consumes
    // its final key.
    virtual bool ConsumesPress(std::uint32_t virtualKey, config::ModifierBits modifiers, WindowHandle foreground) = 0;
};

class NullUnregisteredHotkeyLookup final : public IUnregisteredHotkeyLookup {
public:
    bool ConsumesPress(std::uint32_t, config::ModifierBits, WindowHandle) override { return false; }
};

}  // namespace vn::input
