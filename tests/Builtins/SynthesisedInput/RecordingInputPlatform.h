/*
 * Answers the platform interface from memory. Queries read public fields, while actions add a line
 * to log and may change the fields that later queries read: a sleep advances tick, and a cursor or
 * speed change that works updates cursor or speed. An action is logged before its success flag is
 * looked at, so a refused attempt still shows in the log. Window handles count as existing only
 * while they are in windows, and the origin and layout queries give nothing for other handles.
 * There is no locking around the fields or the log.
 */
#pragma once
// A desktop for the Mouse and Keyboard builtins' tests: every call is logged in order (the records
// sent go to the input layer's RecordingInputSink), and key, cursor, window, layout and locale facts are plain fields a test
// sets. Sleeps take no time; they are logged ("sleep 30") so pacing can be checked.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"

namespace vn::scripting::testing {

class RecordingInputPlatform final : public IInputPlatform {
public:
    void Sleep(std::chrono::milliseconds duration) override {
        log.push_back("sleep " + std::to_string(duration.count()));
        // Time moves by exactly the requested amount, so code that measures a wait through
        // TickCount sees it pass: from 1000, a sleep of 30 gives 1030.
        tick += static_cast<std::uint64_t>(duration.count());
        // Runs last, so the hook already sees the logged sleep and the advanced tick.
        if (onSleep) onSleep();
    }
    std::uint64_t TickCount() override { return tick; }

    // -32768 is 0x8000 as a signed 16-bit value: the top bit says the key is down. The low bit
    // stays clear here, even for a key in toggled.
    std::int16_t AsyncKeyState(int vk) override { return keysDown.count(vk) ? std::int16_t(-32768) : std::int16_t(0); }
    std::int16_t KeyState(int vk) override {
        // The two facts are independent bits: a key both down and toggled gives 0x8001, one only
        // toggled gives 1.
        return static_cast<std::int16_t>((keysDown.count(vk) ? 0x8000 : 0) | (toggled.count(vk) ? 1 : 0));
    }

    bool ButtonsSwapped() override { return swapped; }
    std::optional<input::ScreenPoint> CursorPosition() override { return cursor; }
    bool SetCursorPosition(input::ScreenPoint point) override {
        log.push_back("setcursor " + std::to_string(point.x) + "," + std::to_string(point.y));
        // A refused move leaves cursor where it was, so a later CursorPosition reports the old
        // point.
        if (!setCursorWorks) return false;
        cursor = point;
        return true;
    }
    bool ClipCursor(const std::optional<input::ScreenRect>& rect) override {
        // An empty optional means the cursor is released, and it is stored like a rectangle.
        clip = rect;
        log.push_back(rect ? "clip " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                                 std::to_string(rect->right) + "," + std::to_string(rect->bottom)
                           : std::string("clip none"));
        return true;
    }
    std::int64_t CursorShape() override { return shape; }
    std::optional<int> MouseSpeed() override { return speed; }
    bool SetMouseSpeed(int value, bool broadcast) override {
        // The broadcast choice has no effect on state, so the log text is the only place a test
        // can check it.
        log.push_back("speed " + std::to_string(value) + (broadcast ? " broadcast" : " quiet"));
        if (!speedWorks) return false;
        speed = value;
        return true;
    }

    bool IsWindow(WindowHandle window) override { return windows.count(window) != 0; }
    std::optional<app::ClientOrigin> ClientOriginWithDpi(WindowHandle window) override {
        if (!IsWindow(window)) return std::nullopt;
        // One origin serves all the known windows.
        return origin;
    }
    WindowHandle LastFocusWindow() override { return lastFocus; }
    WindowHandle ForegroundRootWindow() override { return foregroundRoot; }
    bool SendAppCommand(WindowHandle target, std::uint32_t command) override {
        // The target is not looked up in windows, so a command sent to an unknown handle is logged
        // and answered as well.
        log.push_back("appcommand " + std::to_string(static_cast<std::uintptr_t>(target)) + " " +
                      std::to_string(command));
        return appCommandAnswers;
    }

    std::uintptr_t ForegroundKeyboardLayout() override { return foregroundLayout; }
    std::optional<std::uintptr_t> WindowKeyboardLayout(WindowHandle window) override {
        if (!IsWindow(window)) return std::nullopt;
        return windowLayout;
    }
    // The layout is ignored: keyScans holds one mapping for all layouts. A unit without an entry
    // gives 0xFFFF, which is -1 in 16 bits.
    std::uint16_t KeyScan(char16_t unit, std::uintptr_t) override {
        const auto found = keyScans.find(unit);
        return found == keyScans.end() ? 0xFFFF : found->second;
    }
    std::vector<std::uintptr_t> InstalledKeyboardLayouts() override { return layouts; }
    bool PostLayoutRequest(WindowHandle window, std::uintptr_t layout) override {
        char text[64];
        // The layout is padded to eight digits, so 0x04090409 is logged as "0x04090409". The
        // request changes neither windowLayout nor foregroundLayout; a test that wants the switch
        // to take effect must set them.
        std::snprintf(text, sizeof text, "layout request %llu 0x%08llX",
                      static_cast<unsigned long long>(static_cast<std::uintptr_t>(window)),
                      static_cast<unsigned long long>(layout));
        log.push_back(text);
        return true;
    }
    std::uint32_t LocaleNameToLcid(std::u16string_view name) override {
        // The match is exact, including case: "en-us" does not find "en-US". An unknown name gives
        // 0.
        const auto found = locales.find(std::u16string(name));
        return found == locales.end() ? 0 : found->second;
    }
    std::u16string LcidToLocaleName(std::uint16_t id) override {
        // Goes through the map in name order, so if two names share an id the first name wins. The
        // id has 16 bits, so an entry above 0xFFFF can never match.
        for (const auto& [name, lcid] : locales)
            if (lcid == id) return name;
        return {};
    }

    // Facts a test sets.
    std::set<int> keysDown;
    std::set<int> toggled;
    bool swapped = false;
    std::optional<input::ScreenPoint> cursor = input::ScreenPoint{100, 200};
    bool setCursorWorks = true;
    std::optional<input::ScreenRect> clip;
    std::int64_t shape = 3;
    std::optional<int> speed = 10;
    bool speedWorks = true;
    // Empty at first, so every handle is unknown until a test adds it.
    std::set<WindowHandle> windows;
    app::ClientOrigin origin;
    WindowHandle lastFocus = WindowHandle::Null;
    WindowHandle foregroundRoot = WindowHandle::Null;
    bool appCommandAnswers = true;
    std::uintptr_t foregroundLayout = 0x04090409;
    std::uintptr_t windowLayout = 0x04090409;
    std::map<char16_t, std::uint16_t> keyScans;
    std::vector<std::uintptr_t> layouts{0x04090409};
    std::map<std::u16string, std::uint32_t> locales{{u"en-US", 0x0409}, {u"de-DE", 0x0407}, {u"de", 0x0007}};
    std::uint64_t tick = 1000;
    // Run after each sleep (a test stops the run from here).
    std::function<void()> onSleep;

    std::vector<std::string> log;
};

}  // namespace vn::scripting::testing
