// The input side's per-event costs, since they run inside or right behind the low-level hooks:
//   - InputQueuePushPop: one Push and one Pop of a button event (no worker waiting).
//   - FindGestureGroup100: the group of a window over 100 groups of three qualifiers ("any" mode, so
//     every qualifier of every group is tried), the window matching only the last group; its facts
//     come from a provider that answers from memory and its image path from the index's cache.
//   - FindGestureAction1000: the gesture lookup in a group of 1,000 actions, the match the last one,
//     through the index's gesture table (FindGestureAction1000Scan: the plain scan of the actions).
//   - FindHotkeyAction2x1000: a hotkey looked up for a window whose group of 1,000 hotkey actions has no
//     match, bubbling to a global group of 1,000 whose last action matches; window facts cached.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Input/ApplicationGroupIndex.h"
#include "Input/Hotkeys/HotkeyLookup.h"
#include "Input/InputEventQueue.h"
#include "Input/TriggerLookup.h"

namespace {

using namespace vn;

void InputQueuePushPop(benchmark::State& state) {
    input::InputEventQueue queue;
    for (auto _ : state) {
        queue.Push({input::InputTime{}, input::GlobalButtonEvent{{1, false, {10, 20}, nullptr}}});
        auto lock = queue.Acquire();
        auto event = queue.Pop(lock);
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(InputQueuePushPop);

class MemoryFacts final : public input::IWindowFactsProvider {
public:
    input::ScreenRect MonitorRectAt(input::ScreenPoint) const override { return {0, 0, 1920, 1080}; }
    input::WindowHandle RootWindow(input::WindowHandle window) const override { return window; }
    input::WindowOwner Owner(input::WindowHandle) const override { return {42, 7}; }
    std::size_t ReadTitle(input::WindowHandle, std::span<char16_t> buffer) const override {
        return Copy(u"Quarterly report.docx - Word Processor", buffer);
    }
    std::size_t ReadClassName(input::WindowHandle, std::span<char16_t> buffer) const override {
        return Copy(u"OpusApp", buffer);
    }
    input::WindowHandle FindHostedCoreWindow(input::WindowHandle) const override { return nullptr; }
    std::size_t ReadProcessImagePath(std::uint32_t, std::span<char16_t> buffer) const override {
        return Copy(u"C:\\Program Files\\Office\\WINWORD.EXE", buffer);
    }
    std::optional<input::ScreenRect> VisibleWindowRect(input::WindowHandle) const override {
        return input::ScreenRect{0, 0, 800, 600};
    }
    input::ScreenRect MonitorRectOfWindow(input::WindowHandle) const override { return {0, 0, 1920, 1080}; }

private:
    static std::size_t Copy(std::u16string_view text, std::span<char16_t> buffer) {
        const std::size_t n = std::min(text.size(), buffer.size() - 1);
        std::copy_n(text.begin(), n, buffer.begin());
        return n;
    }
};

config::Qualifier Qualify(config::QualifierKind kind, config::MatchType type, std::string value) {
    config::Qualifier q;
    q.kind = kind;
    q.match_type = type;
    q.value = std::move(value);
    return q;
}

void FindGestureGroup100(benchmark::State& state) {
    static const MemoryFacts facts;
    auto settings = std::make_shared<config::Settings>();
    for (int i = 0; i < 100; ++i) {
        config::ApplicationGroup group;
        group.id = "group-" + std::to_string(i);
        group.qualifier_match_mode = config::QualifierMatchMode::Any;
        const std::string n = i == 99 ? "winword" : "app" + std::to_string(i);
        group.qualifiers = {Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, n + ".exe"),
                            Qualify(config::QualifierKind::WindowTitle, config::MatchType::Contains, "- " + n + " editor"),
                            Qualify(config::QualifierKind::WindowClassName, config::MatchType::Wildcard, n + "*window")};
        settings->application_groups.push_back(std::move(group));
    }
    auto index = input::ApplicationGroupIndex::Build(settings, nullptr, true, facts);
    bool drawButtons = false;
    input::WindowHandle window = reinterpret_cast<input::WindowHandle>(0x1000);
    if (!index->FindGestureGroup(window, true, 0, drawButtons)) state.SkipWithError("the window found no group");
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->FindGestureGroup(window, true, 0, drawButtons));
    }
}
BENCHMARK(FindGestureGroup100);

config::ApplicationGroup ThousandActions() {
    config::ApplicationGroup group;
    for (int i = 0; i < 1000; ++i) {
        config::Action action;
        action.id = "action-" + std::to_string(i);
        config::Trigger trigger;
        trigger.type = config::TriggerType::Gesture;
        trigger.gesture_id = "gesture-" + std::to_string(i);
        trigger.gesture_modifiers = config::kModifierCtrl;
        trigger.gesture_timing = config::TriggerTiming::Either;
        action.triggers.push_back(trigger);
        group.actions.push_back(std::move(action));
    }
    return group;
}

const input::GestureKey kLastGesture{"gesture-999", config::kButtonRight, config::kModifierCtrl, 0, std::nullopt};

// Through the index's gesture table, as the stroke lookup does.
void FindGestureAction1000(benchmark::State& state) {
    auto settings = std::make_shared<config::Settings>();
    settings->application_groups.push_back(ThousandActions());
    auto index = input::ApplicationGroupIndex::Build(settings, nullptr, false, input::NullWindowFactsProvider());
    const input::CompiledApplicationGroup& compiled = *index->Compiled(index->Settings().application_groups[0]);
    if (!input::FindGestureAction(compiled, kLastGesture, "")) state.SkipWithError("no action found");
    for (auto _ : state) {
        benchmark::DoNotOptimize(input::FindGestureAction(compiled, kLastGesture, ""));
    }
}
BENCHMARK(FindGestureAction1000);

// The plain scan over the group's actions, for comparison.
void FindGestureAction1000Scan(benchmark::State& state) {
    const config::ApplicationGroup group = ThousandActions();
    if (!input::FindGestureAction(group, kLastGesture, "")) state.SkipWithError("no action found");
    for (auto _ : state) {
        benchmark::DoNotOptimize(input::FindGestureAction(group, kLastGesture, ""));
    }
}
BENCHMARK(FindGestureAction1000Scan);

config::ApplicationGroup ThousandHotkeys(config::ModifierBits modifiers) {
    config::ApplicationGroup group;
    for (int i = 0; i < 1000; ++i) {
        config::Action action;
        action.id = "hotkey-" + std::to_string(i);
        config::Trigger trigger;
        trigger.type = config::TriggerType::Hotkey;
        trigger.hotkey.key = 0x30 + static_cast<std::uint32_t>(i % 200);
        trigger.hotkey.modifiers = modifiers;
        action.triggers.push_back(trigger);
        group.actions.push_back(std::move(action));
    }
    return group;
}

void FindHotkeyAction2x1000(benchmark::State& state) {
    static const MemoryFacts facts;
    auto settings = std::make_shared<config::Settings>();
    config::ApplicationGroup word = ThousandHotkeys(config::kModifierCtrl);
    word.id = "word";
    word.qualifiers = {Qualify(config::QualifierKind::ExecutableName, config::MatchType::Exact, "winword.exe")};
    config::ApplicationGroup global = ThousandHotkeys(config::kModifierAlt);
    global.id = "global";
    global.is_global = true;
    global.actions.back().triggers[0].hotkey.key = 0x2F;  // the only match, the last action
    settings->application_groups = {word, global};
    auto index = input::ApplicationGroupIndex::Build(settings, nullptr, true, facts);
    const auto window = reinterpret_cast<input::WindowHandle>(0x1000);
    const input::HotkeyKey key{0x2F, config::kModifierAlt};
    const input::ActiveProfile profile;
    const input::TriggerHit hit = input::FindHotkeyAction(*index, window, config::HotkeyMode::Registered, key, profile);
    if (!hit || hit.group->id != "global") state.SkipWithError("the global group's action was not found");
    for (auto _ : state) {
        benchmark::DoNotOptimize(input::FindHotkeyAction(*index, window, config::HotkeyMode::Registered, key, profile));
    }
}
BENCHMARK(FindHotkeyAction2x1000);

}  // namespace
