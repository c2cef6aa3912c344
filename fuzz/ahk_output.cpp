// AutoHotkey output cut into lines: the same bytes give the same lines however the pipe delivers them.
// The first byte seeds the block sizes; the rest is the output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/AutoHotkey/AutoHotkeyOutput.h"

namespace {

std::vector<std::u16string> Split(std::string_view bytes, std::uint32_t seed) {
    std::vector<std::u16string> lines;
    const vn::scripting::AutoHotkeyLineCallback collect = [&lines](std::u16string_view line) { lines.emplace_back(line); };
    vn::scripting::AutoHotkeyOutputSplitter splitter;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t block = seed == 0 ? bytes.size() : 1 + (seed >> 16) % 7;
        const std::size_t take = std::min(block, bytes.size() - offset);
        splitter.Append(bytes.substr(offset, take), collect);
        offset += take;
    }
    splitter.Finish(collect);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto whole = Split(bytes, 0);
    const auto chunked = Split(bytes, data[0] + 1u);
    if (whole != chunked) {
        std::fprintf(stderr, "ahk_output: %zu lines whole, %zu chunked\n", whole.size(), chunked.size());
        std::abort();
    }
    for (const auto& line : whole)
        for (const char16_t unit : line)
            if (unit == u'\n') std::abort();
    return 0;
}
