// The list picker's filter as one keystroke runs it: 5,000 items of 260 characters, a two-letter filter
// that matches a tenth of them. Items and filter are plain ASCII, so this is the case-free path the program
// takes for them too; the linguistic search for other text is measured under Wine by the list dialog's test.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Presentation/Dialogs/ListChoiceModel.h"

namespace {

std::vector<std::u16string> Items() {
    std::vector<std::u16string> items;
    items.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        std::u16string item(260, u'a' + static_cast<char16_t>(i % 20));
        if (i % 10 == 0) item.replace(130, 2, u"Pa");
        items.push_back(std::move(item));
    }
    return items;
}

void BM_FilterFiveThousandLongItems(benchmark::State& state) {
    vn::scripting::ListChoiceModel model;
    model.items = Items();
    for (auto _ : state) {
        model.SetFilter(u"pa");
        benchmark::DoNotOptimize(model.visible.data());
    }
}
BENCHMARK(BM_FilterFiveThousandLongItems)->Unit(benchmark::kMillisecond);

}  // namespace
