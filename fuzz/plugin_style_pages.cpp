// What a renderer plugin sends as its style catalogue: a run of pages through one assembly, in any order
// and of any bytes. Whatever arrives, the kept catalogue obeys the wire rules, has no id or key twice and
// at most one Default style, and is exactly as long as the total of the page that completed it; the
// shuffle pick over it gives no style or an unlocked one of it.
//
// Input: records of a 2-byte little-endian length and that many bytes, each one page's payload; the
// length 0xFFFF stands for a Reset (the plugin's process stopped). What is left after the last whole
// record drives the pick: the current id, the random value, then allowed ids 4 bytes each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/StyleCatalog.h"

namespace {

using namespace vn::app;

void Check(bool holds) {
    if (!holds) std::abort();
}

bool IsKeyByte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

void CheckKept(const StyleCatalogAssembly& assembly, std::size_t completedTotal) {
    const std::vector<PluginStyleEntry>& kept = assembly.Kept();
    Check(assembly.Complete() ? kept.size() == completedTotal : kept.empty());
    std::set<std::int32_t> ids;
    std::set<std::string> keys;
    int defaults = 0;
    for (const PluginStyleEntry& style : kept) {
        Check(style.id != 0 && style.id != -1);
        Check(style.flags < 0x200 && ((style.flags & kStyleNegativeId) != 0) == (style.id < 0));
        Check(!style.key.empty() && style.key.size() <= kMaxStyleKeyLength && style.key != kReservedStyleKey);
        for (const char c : style.key) Check(IsKeyByte(c));
        Check(style.name.size() <= kMaxStyleNameLength);
        Check(ids.insert(style.id).second);
        Check(keys.insert(style.key).second);
        if ((style.flags & kStyleDefault) != 0) ++defaults;
    }
    Check(defaults <= 1);
}

std::uint32_t TakeU32(std::span<const std::uint8_t>& rest) {
    std::uint8_t bytes[4] = {};
    const std::size_t taken = rest.size() < 4 ? rest.size() : 4;
    if (taken != 0) std::memcpy(bytes, rest.data(), taken);
    rest = rest.subspan(taken);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    StyleCatalogAssembly assembly;
    std::size_t completedTotal = 0;
    while (input.size() >= 2) {
        const std::uint16_t length = ReadU16(input, 0);
        if (length == 0xFFFF) {
            assembly.Reset();
            input = input.subspan(2);
            CheckKept(assembly, completedTotal);
            continue;
        }
        if (input.size() - 2 < length) break;
        const std::span<const std::uint8_t> payload = input.subspan(2, length);
        input = input.subspan(2 + length);

        const std::optional<StyleCatalogPage> page = ParseStyleCatalogPage(payload);
        const StylePageOutcome outcome = assembly.Accept(payload);
        Check((outcome == StylePageOutcome::InvalidPage) == !page);
        if (outcome == StylePageOutcome::Completed) completedTotal = page->total;
        Check(StylePageProblemText(outcome).empty() ==
              (outcome == StylePageOutcome::Awaiting || outcome == StylePageOutcome::Completed));
        CheckKept(assembly, completedTotal);
    }

    const auto currentId = static_cast<std::int32_t>(TakeU32(input));
    const std::uint32_t random = TakeU32(input);
    std::vector<std::int32_t> allowed;
    while (!input.empty()) allowed.push_back(static_cast<std::int32_t>(TakeU32(input)));
    const std::vector<PluginStyleEntry>& kept = assembly.Kept();
    const std::int32_t picked = PickShuffleStyle(kept, allowed, currentId, random);
    if (picked != 0) {
        bool found = false;
        for (const PluginStyleEntry& style : kept)
            if (style.id == picked) found = (style.flags & kStyleLocked) == 0;
        Check(found);
    }
    return 0;
}
