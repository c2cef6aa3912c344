// The native build's stand-in for process memory protection: a per-process random mask, enough for
// the tests to see that the blob does not hold the clear text and that the round trip and the block
// rule hold. It protects nothing against a reader of the process.
#include <array>
#include <random>

#include "Storage/Protection/MemoryProtection.h"

namespace vn::config {
namespace {

const std::array<unsigned char, kMemoryProtectionBlock>& Mask() {
    static const auto mask = [] {
        std::array<unsigned char, kMemoryProtectionBlock> bytes{};
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device() | 1);
        return bytes;
    }();
    return mask;
}

bool Apply(std::span<unsigned char> block) {
    if (block.empty() || block.size() % kMemoryProtectionBlock != 0) return false;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] ^= Mask()[i % kMemoryProtectionBlock];
    return true;
}

}  // namespace

bool ProtectProcessMemory(std::span<unsigned char> block) { return Apply(block); }
bool UnprotectProcessMemory(std::span<unsigned char> block) { return Apply(block); }

}  // namespace vn::config
