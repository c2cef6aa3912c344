/*
 * Encrypts and decrypts a buffer in place with the Windows memory protection calls; both use the
 * same-process flag, which must match for the data to come back.
 */
#include <windows.h>
#include <dpapi.h>

#include "Storage/Protection/MemoryProtection.h"

namespace vn::config {
namespace {

// CryptProtectMemory takes whole blocks and a DWORD length, so an empty, uneven or larger span is
// refused before the call.
bool WholeBlocks(std::span<unsigned char> block) {
    return !block.empty() && block.size() % kMemoryProtectionBlock == 0 && block.size() <= 0xFFFFFFFFu;
}

}  // namespace

bool ProtectProcessMemory(std::span<unsigned char> block) {
    return WholeBlocks(block) &&
           ::CryptProtectMemory(block.data(), static_cast<DWORD>(block.size()), CRYPTPROTECTMEMORY_SAME_PROCESS);
}

bool UnprotectProcessMemory(std::span<unsigned char> block) {
    return WholeBlocks(block) &&
           ::CryptUnprotectMemory(block.data(), static_cast<DWORD>(block.size()), CRYPTPROTECTMEMORY_SAME_PROCESS);
}

}  // namespace vn::config
