// The Window builtins' costs that grow with the desktop:
//   - FindWindowsByRegex1000: WindowFindAllByTitleRegex over 1,000 windows with 100-character titles,
//     two of them matching (the pattern compiled once per call, every title read and matched).
//   - PropertyStoreReplaceText: WindowSetPropertyText's store work replacing the text of one of 512
//     text records beside 10,000 integer records.
//   - PropertyStoreRefusedWhenFull: a 513th text on a new window: the texts counted, the store pruned
//     (every record's window looked up) and counted again before the refusal.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/Builtins/Window/FakeDesktop.h"
#include "Builtins/Window/WindowPropertyStore.h"
#include "Scripting/Builtins/BuiltinHandlers.h"

namespace {

using namespace vn::scripting;
using vn::scripting::testing::FakeDesktop;
using vn::scripting::testing::FakeWindow;

std::u16string TitleOf(int i) {
    std::u16string title = u"Document " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u" - ";
    while (title.size() < 100) title += u"lorem ipsum ";
    title.resize(100);
    if (i == 500 || i == 999) title.replace(90, 10, u"Report 42!");
    return title;
}

void FindWindowsByRegex1000(benchmark::State& state) {
    FakeDesktop desktop;
    for (int i = 0; i < 1000; ++i) {
        FakeWindow window;
        window.title = TitleOf(i);
        desktop.Add(window);
    }
    ScopedWindowSystemOverride scope(desktop);
    ExecutionContext context;
    const std::vector<Value> args{Value::Text(u"report \\d+!$")};
    for (auto _ : state) {
        BuiltinResult result = Bi_WindowFindAllByTitleRegex(args, context);
        if (result.value.AsInteger() != 2) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(FindWindowsByRegex1000)->Unit(benchmark::kMicrosecond);

struct FullStore {
    FakeDesktop desktop;
    WindowPropertyStore store;
    std::vector<WindowHandle> windows;
    FullStore() {
        for (int i = 0; i < 10'512; ++i) windows.push_back(desktop.Add({}));
        for (int i = 0; i < 512; ++i) (void)store.SetWindowPropertyValue(desktop, windows[i], u"text", u"value");
        for (int i = 512; i < 10'512; ++i) (void)store.SetIntegerProperty(desktop, windows[i], u"count", 7);
    }
};

void PropertyStoreReplaceText(benchmark::State& state) {
    static FullStore full;
    for (auto _ : state) {
        if (full.store.SetWindowPropertyValue(full.desktop, full.windows[300], u"text", u"again") != PropertyStoreOutcome::Stored)
            state.SkipWithError("not stored");
    }
}
BENCHMARK(PropertyStoreReplaceText)->Unit(benchmark::kMicrosecond);

void PropertyStoreRefusedWhenFull(benchmark::State& state) {
    static FullStore full;
    for (auto _ : state) {
        if (full.store.SetWindowPropertyValue(full.desktop, full.windows[600], u"text", u"more") != PropertyStoreOutcome::Full)
            state.SkipWithError("not refused");
    }
}
BENCHMARK(PropertyStoreRefusedWhenFull)->Unit(benchmark::kMicrosecond);

}  // namespace
