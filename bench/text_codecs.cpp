// Base64 at the size limit: the longest text StringBase64Encode takes (12,582,912 ASCII units, whose
// Base64 form is exactly 16,777,216 characters) and the decoding of that form. The builtin figures
// include the UTF-16 / UTF-8 conversions a script pays for; the codec figures are the byte work alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/String/TextCodecs.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"

namespace {

using namespace vn::scripting;

constexpr std::size_t kLongestText = 12'582'912;

// Printable ASCII in a cycle of 95, so no group of three bytes repeats in step with the output.
const std::u16string& LongestText() {
    static const std::u16string text = [] {
        std::u16string t(kLongestText, u' ');
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char16_t>(u' ' + i % 95);
        return t;
    }();
    return text;
}

const std::u16string& LongestBase64() {
    static const std::u16string encoded = Base64Encode(vn::base::Utf16ToUtf8(LongestText()));
    return encoded;
}

void RunBuiltin(benchmark::State& state, BuiltinHandler handler, const std::u16string& text) {
    const std::vector<Value> args{Value::Text(text)};
    ExecutionContext context;
    for (auto _ : state) {
        BuiltinResult result = handler(args, context);
        if (!result.ok) state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(result.value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_Base64EncodeBuiltin_LongestText(benchmark::State& state) {
    RunBuiltin(state, &Bi_StringBase64Encode, LongestText());
}
BENCHMARK(BM_Base64EncodeBuiltin_LongestText)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeBuiltin_LongestForm(benchmark::State& state) {
    RunBuiltin(state, &Bi_StringBase64Decode, LongestBase64());
}
BENCHMARK(BM_Base64DecodeBuiltin_LongestForm)->Unit(benchmark::kMillisecond);

void BM_Base64EncodeCodec_LongestText(benchmark::State& state) {
    const std::string bytes = vn::base::Utf16ToUtf8(LongestText());
    for (auto _ : state) benchmark::DoNotOptimize(Base64Encode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_Base64EncodeCodec_LongestText)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeCodec_LongestForm(benchmark::State& state) {
    const std::u16string& encoded = LongestBase64();
    for (auto _ : state) {
        std::optional<std::string> bytes = Base64Decode(encoded);
        if (!bytes) state.SkipWithError("not Base64");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(encoded.size()) * state.iterations());
}
BENCHMARK(BM_Base64DecodeCodec_LongestForm)->Unit(benchmark::kMillisecond);

}  // namespace
