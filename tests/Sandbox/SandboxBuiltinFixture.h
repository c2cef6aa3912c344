#pragma once
// A world and a run's context for calling sandbox handlers directly, and the effects as short lines:
//   "state w<id> s<state> f<flags> <x>,<y> <width>x<height>", "title w<id> <text>", "text w<id> <text>",
//   "z w<id> @<index>", "focus w<id>", "cursor <x>,<y>", "button w<id> <x>,<y> b<button> a<action>",
//   "wheel w<id> <amount> axis<axis>", "key w<id> vk<code> m<mode>", "combo w<id> <text>",
//   "print <text>", "wait <ms>", "clip <format> <text>", "box s<set> i<icon> a<answer> t<title> <text>",
//   "choices <answer> <text>", "input t<title> <text>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SimulatedDesktop.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Value.h"

namespace vn::sandbox::test_support {

using Lines = std::vector<std::string>;

inline std::string ErrorText(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id)); }

inline std::string Brief(const SandboxEffect& e) {
    const std::string w = " w" + std::to_string(e.windowId);
    const auto n = [](std::int32_t value) { return std::to_string(value); };
    const std::string text = base::Utf16ToUtf8(e.text);
    switch (e.kind) {
    case SandboxEffectKind::WindowState:
        return "state" + w + " s" + n(e.state) + " f" + n(e.flags) + " " + n(e.x) + "," + n(e.y) + " " + n(e.width) +
               "x" + n(e.height);
    case SandboxEffectKind::WindowTitle: return "title" + w + " " + text;
    case SandboxEffectKind::WindowText: return "text" + w + " " + text;
    case SandboxEffectKind::ZOrder: return "z" + w + " @" + n(e.x);
    case SandboxEffectKind::Foreground: return "focus" + w;
    case SandboxEffectKind::CursorMove: return "cursor " + n(e.x) + "," + n(e.y);
    case SandboxEffectKind::MouseButton:
        return "button" + w + " " + n(e.x) + "," + n(e.y) + " b" + n(e.width) + " a" + n(e.height);
    case SandboxEffectKind::MouseWheel: return "wheel" + w + " " + n(e.x) + " axis" + n(e.y);
    case SandboxEffectKind::Key: return "key" + w + " vk" + n(e.x) + " m" + n(e.y);
    case SandboxEffectKind::KeyCombo: return "combo" + w + " " + text;
    case SandboxEffectKind::Print: return "print " + text;
    case SandboxEffectKind::Wait: return "wait " + n(e.x);
    case SandboxEffectKind::Clipboard: return "clip " + n(e.x) + " " + text;
    case SandboxEffectKind::MessageBox:
        return "box s" + n(e.x) + " i" + n(e.y) + " a" + n(e.width) + " t" + n(e.height) + " " + text;
    case SandboxEffectKind::ChoiceList: return "choices " + n(e.x) + " " + text;
    case SandboxEffectKind::InputBox: return "input t" + n(e.height) + " " + text;
    }
    return "kind " + n(static_cast<int>(e.kind));
}

inline scripting::Value Integer(std::int64_t value) { return scripting::Value::Integer(value); }
inline scripting::Value Bool(bool value) { return scripting::Value::Bool(value); }
inline scripting::Value TextValue(std::u16string text) { return scripting::Value::Text(std::move(text)); }
inline scripting::Value Win(std::int32_t id) { return WindowValue(id); }

inline SimulatedMonitor MonitorAt(std::int32_t x, std::int32_t width = 1920, std::int32_t height = 1080) {
    SimulatedMonitor monitor;
    monitor.x = monitor.workX = x;
    monitor.width = monitor.workWidth = width;
    monitor.height = height;
    monitor.workHeight = height - 40;  // a taskbar below
    return monitor;
}

inline SandboxWindowSpec WindowSpec(std::int32_t id, std::u16string title, WindowRect rect, bool topmost = false) {
    SandboxWindowSpec window;
    window.id = id;
    window.title = std::move(title);
    window.x = rect.x;
    window.y = rect.y;
    window.width = rect.width;
    window.height = rect.height;
    window.topmost = topmost;
    return window;
}

class SandboxBuiltinFixture : public ::testing::Test {
protected:
    SandboxBuiltinFixture() { context_.sandboxWorld = &world_; }

    scripting::BuiltinResult Call(scripting::BuiltinHandler handler, std::vector<scripting::Value> args = {}) {
        return handler(args, context_);
    }
    // The call must succeed; its value.
    scripting::Value Ok(scripting::BuiltinHandler handler, std::vector<scripting::Value> args = {}) {
        scripting::BuiltinResult result = Call(handler, std::move(args));
        EXPECT_TRUE(result.ok) << result.error;
        return result.value;
    }
    // The call must fail; its error.
    std::string Error(scripting::BuiltinHandler handler, std::vector<scripting::Value> args = {}) {
        const scripting::BuiltinResult result = Call(handler, std::move(args));
        EXPECT_FALSE(result.ok);
        return result.error;
    }
    SandboxWindowSpec& Spec(std::int32_t id) { return *world_.FindWindow(id); }
    // The effects logged since the last look.
    Lines NewEffects() {
        Lines lines;
        for (std::size_t i = seen_; i < world_.Effects().size(); ++i) lines.push_back(Brief(world_.Effects()[i]));
        seen_ = world_.Effects().size();
        return lines;
    }
    // Fills the log but for `room` records; with no room left, one more record has stopped the world.
    void FillTheLog(std::size_t room = 0) {
        while (world_.Effects().size() < kMaxEffects - room) world_.AppendEffect(SandboxEffect{});
        if (room == 0) world_.AppendEffect(SandboxEffect{});
        seen_ = world_.Effects().size();
    }

    SimulatedDesktop world_;
    scripting::ExecutionContext context_;
    std::size_t seen_ = 0;
};

}  // namespace vn::sandbox::test_support
