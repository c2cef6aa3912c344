// The folder-change record walker over a full 16 KB read buffer: the worst a single completion brings.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Scripting/FolderWatches/FolderChangeRecords.h"

namespace {

// Records of 24-unit names (60 bytes each) filling 16,384 bytes.
std::vector<std::byte> FullBuffer() {
    std::vector<std::byte> bytes(16'384);
    const std::u16string name = u"report-2026-12-18-00.txt";
    const std::uint32_t nameBytes = static_cast<std::uint32_t>(name.size() * 2);
    // Rounds the record up to a multiple of four: 12 header bytes and 48 name bytes give 63 & ~3 =
    // 60.
    const std::uint32_t recordBytes = (12 + nameBytes + 3) & ~3u;
    std::size_t at = 0;
    // Asks for room for two records, so one always remains for the closing record below: the loop
    // writes 272 and stops at offset 16,320.
    while (at + 2 * recordBytes <= bytes.size()) {
        const std::uint32_t action = 1 + static_cast<std::uint32_t>(at / recordBytes) % 5;
        // The first field is the distance to the next record, which here equals the record's own
        // size.
        std::memcpy(bytes.data() + at, &recordBytes, 4);
        std::memcpy(bytes.data() + at + 4, &action, 4);
        std::memcpy(bytes.data() + at + 8, &nameBytes, 4);
        std::memcpy(bytes.data() + at + 12, name.data(), nameBytes);
        at += recordBytes;
    }
    // A distance of zero ends the chain. This 273rd record ends at byte 16,380, and the last four
    // bytes stay zero.
    const std::uint32_t last = 0, action = 3;
    std::memcpy(bytes.data() + at, &last, 4);
    std::memcpy(bytes.data() + at + 4, &action, 4);
    std::memcpy(bytes.data() + at + 8, &nameBytes, 4);
    std::memcpy(bytes.data() + at + 12, name.data(), nameBytes);
    return bytes;
}

void BM_DecodeFolderChangeRecordsFullBuffer(benchmark::State& state) {
    // Built once outside the loop, so the timing covers the decoding and the release of its
    // result.
    const std::vector<std::byte> bytes = FullBuffer();
    for (auto _ : state) {
        auto events = vn::scripting::DecodeFolderChangeRecords(bytes);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_DecodeFolderChangeRecordsFullBuffer);

}  // namespace
