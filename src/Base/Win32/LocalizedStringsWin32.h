#pragma once
// Resource-level operations of the text service, for callers that load from a given module.
#include <windows.h>

#include <cstdint>

namespace vn::base {

// Copies at most capacity - 1 units of string id from module in the UI language (with its fallbacks)
// into buffer and terminates it. Returns the units written; 0 when no language has a non-empty text.
int LoadStringInUiLanguage(HMODULE module, unsigned id, wchar_t* buffer, int capacity);
// The same in exactly one language, without fallback.
int LoadStringFromBlock(HMODULE module, unsigned id, LANGID language, wchar_t* buffer, int capacity);

// Test support: the cached fallback word (UI language << 16 | matched language), 0 before any miss.
std::uint32_t FallbackCacheWordForTesting();

}  // namespace vn::base
