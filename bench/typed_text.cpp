// The typed-text tracker's cost inside the keyboard hook, and loading the autocorrect list:
//   - TrackerOrdinaryKey: OnKeyDown for a letter in the middle of a word (expansion and autocorrect on).
//   - TrackerWordEnd100k: a word of seven letters and its space, the space looked up in a list of
//     100,000 entries (the word is not listed, so no correction is queued); per space.
//   - AutocorrectLoad100k: Load of a 100,000-line autocorrect.txt.
#include <benchmark/benchmark.h>

#include <string>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/TypedText/TypedTextTracker.h"

namespace {

using namespace vn;

class AsciiLayout final : public input::IKeyTranslator {
public:
    int Translate(std::uint32_t vk, std::uint32_t, bool shift, std::span<char16_t, 8> units) const override {
        if (vk >= 'A' && vk <= 'Z') {
            units[0] = static_cast<char16_t>(shift ? vk : vk + 0x20);
            return 1;
        }
        if (vk == ' ') {
            units[0] = u' ';
            return 1;
        }
        return 0;
    }
};

std::string ListText(int lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) {
        std::string typo = "q";
        for (int n = i; typo.size() < 6; n /= 26) typo += static_cast<char>('a' + n % 26);
        text += typo + "\tfixed" + typo + "\n";
    }
    return text;
}

struct Setup {
    AsciiLayout layout;
    input::NullTypedTextQueue queue;
    input::TypedTextTracker tracker{layout, input::PlatformCharacterTypes(), queue};
    explicit Setup(int lines) {
        tracker.SetExpansionPatterns({u"btw", u"omw", u"addr"});
        config::AutocorrectSettings settings;
        settings.enabled = true;
        tracker.ConfigureAutocorrect(settings, input::AutocorrectList::Load(ListText(lines)).list);
    }
};

void TrackerOrdinaryKey(benchmark::State& state) {
    Setup setup(1000);
    const input::InputTime now{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.tracker.OnKeyDown('E', 0, 0, now));
        if (setup.tracker.Words().Word().size() > 40) setup.tracker.OnKeyDown(' ', 0, 0, now);
    }
}
BENCHMARK(TrackerOrdinaryKey);

void TrackerWordEnd100k(benchmark::State& state) {
    Setup setup(100000);
    const input::InputTime now{};
    for (auto _ : state) {
        state.PauseTiming();
        for (const char c : std::string("QWERTYX")) setup.tracker.OnKeyDown(static_cast<std::uint32_t>(c), 0, 0, now);
        state.ResumeTiming();
        benchmark::DoNotOptimize(setup.tracker.OnKeyDown(' ', 0, 0, now));
    }
}
BENCHMARK(TrackerWordEnd100k);

void AutocorrectLoad100k(benchmark::State& state) {
    const std::string text = ListText(100000);
    for (auto _ : state) benchmark::DoNotOptimize(input::AutocorrectList::Load(text));
}
BENCHMARK(AutocorrectLoad100k)->Unit(benchmark::kMillisecond);

}  // namespace
