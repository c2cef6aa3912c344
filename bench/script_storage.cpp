// The script value stores: a read and a write among 1,024 keys through the builtins (the in-memory
// store), and the start-up load of the largest persistent store of CJK text, 96 MiB of storage.toml.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Base/Text/Utf.h"
#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Builtins/Storage/SessionScriptStorage.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/ExecutionContext.h"
#include "Storage/ScriptStorageFile.h"

namespace {

using namespace vn::scripting;

std::u16string KeyOf(std::size_t i) { return vn::base::Utf8ToUtf16("counter." + std::to_string(i)); }

// 1,024 stored keys, and the argument lists that name them in turn.
std::vector<std::vector<Value>> FilledSessionStore(bool withValue) {
    SessionScriptStorage::Instance().ClearAll();
    std::vector<std::vector<Value>> calls;
    for (std::size_t i = 0; i < kMaxStoredValues; ++i) {
        (void)SessionScriptStorage::Instance().Set(KeyOf(i), Value::Integer(static_cast<std::int64_t>(i)));
        calls.push_back({Value::Text(KeyOf((i * 389) % kMaxStoredValues))});
        if (withValue) calls.back().push_back(Value::Integer(static_cast<std::int64_t>(i)));
    }
    return calls;
}

// Calls the builtin with each stored key in turn (a stride that visits them all out of order).
void CallOverStoredKeys(benchmark::State& state, BuiltinHandler handler, bool withValue) {
    const auto calls = FilledSessionStore(withValue);
    ExecutionContext context;
    std::size_t next = 0;
    for (auto _ : state) {
        BuiltinResult result = handler(calls[next], context);
        benchmark::DoNotOptimize(result);
        next = (next + 1) % calls.size();
    }
}

void BM_StorageGetValue(benchmark::State& state) { CallOverStoredKeys(state, &Bi_StorageGetValue, false); }
BENCHMARK(BM_StorageGetValue);

void BM_StorageSetValue(benchmark::State& state) { CallOverStoredKeys(state, &Bi_StorageSetValue, true); }
BENCHMARK(BM_StorageSetValue);

// 1,024 values of 32,768 CJK units (three UTF-8 bytes each): 96 MiB of values.
std::string FullStoreText() {
    vn::config::PersistentValueMap values;
    std::u16string text(kMaxStorageTextLength, u'\x4E2D');
    for (std::size_t i = 0; i < kMaxStoredValues; ++i) {
        text[0] = static_cast<char16_t>(0x4E00 + i);
        values.emplace(KeyOf(i), text);
    }
    return vn::config::FormatScriptStorage(values);
}

void BM_PersistentStoreLoadFull(benchmark::State& state) {
    const std::string file = FullStoreText();
    const ScriptStorageFileAccess access{[&file](std::u16string_view) {
                                             vn::config::ScriptStorageLoadResult result;
                                             auto values = vn::config::ParseScriptStorage(file, u"");
                                             result.status = values ? vn::config::ScriptStorageLoadStatus::Loaded
                                                                    : vn::config::ScriptStorageLoadStatus::MovedAside;
                                             if (values) result.values = std::move(*values);
                                             return result;
                                         },
                                         [](std::u16string_view, const vn::config::PersistentValueMap&) { return true; }};
    for (auto _ : state) {
        PersistentScriptStorage store(access);
        if (store.Load(u"storage.toml", [] {}) != vn::config::ScriptStorageLoadStatus::Loaded ||
            store.Count() != kMaxStoredValues) {
            state.SkipWithError("the full store did not load");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_PersistentStoreLoadFull)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
