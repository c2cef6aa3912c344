#pragma once
// Encryption of a buffer in place for the current process only (the system's CryptProtectMemory with
// the same-process flag; a stand-in in the native build). The size must be a non-zero multiple of
// kMemoryProtectionBlock: refused otherwise, here, since the system call under Wine accepts any size.
//
// Thread: any.
#include <cstddef>
#include <span>

namespace vn::config {

inline constexpr std::size_t kMemoryProtectionBlock = 16;

bool ProtectProcessMemory(std::span<unsigned char> block);
bool UnprotectProcessMemory(std::span<unsigned char> block);

}  // namespace vn::config
