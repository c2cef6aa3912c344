// Reading the longest key sequence a script may send (4,096 units of mixed text, braced keys with
// repeats, a group and line breaks), and typing 10,000 characters at delay 0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Builtins/Keyboard/KeySequence.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Input/Injection/InputSink.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;

std::u16string LongestSequence() {
    const std::u16string piece = u"Hello, W\u00f6rld~{LEFT 2}+(ab)^c{ENTER}\r\n{F5}";
    std::u16string text;
    while (text.size() + piece.size() <= kMaxKeySequenceUnits) text += piece;
    text.append(kMaxKeySequenceUnits - text.size(), u'x');
    return text;
}

void BM_ParseKeySequence4096(benchmark::State& state) {
    const std::u16string text = LongestSequence();
    std::vector<KeySequenceStep> steps;
    KeySequenceError error;
    for (auto _ : state) {
        const bool ok = ParseKeySequence(text, steps, error);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the sequence did not parse");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseKeySequence4096);

}  // namespace

namespace {

// Counts what it is given and inserts everything, as SendInput does for an accepting window.
class CountingSink final : public vn::input::IInputSink {
public:
    std::uint32_t Send(std::span<const vn::input::InputRecord> records) override {
        count += records.size();
        return static_cast<std::uint32_t>(records.size());
    }
    void Pause(std::chrono::milliseconds) override {}
    std::uint64_t count = 0;
};

// 10,000 characters of Latin, accented, CJK and emoji text with line breaks, typed at delay 0: one
// SendInput call per character group.
void BM_TypeText10000(benchmark::State& state) {
    const std::u16string piece = u"Hello, W\u00f6rld! \u6771\u4eac\U0001F600\r\n";
    std::u16string text;
    while (text.size() < 10000) text += piece;
    text.resize(10000);
    vn::input::HookThreadSettings settings = vn::input::CurrentHookThreadSettings();
    settings.interCharacterDelayMs = 0;
    vn::input::PublishHookThreadSettings(settings);
    CountingSink sink;
    const vn::input::ScopedInputSink use(sink);
    const std::vector<vn::scripting::Value> args{vn::scripting::Value::Text(text)};
    for (auto _ : state) {
        vn::scripting::ExecutionContext context;
        auto result = vn::scripting::Bi_KeyboardTypeText(args, context);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TypeText10000)->Unit(benchmark::kMicrosecond);

}  // namespace
