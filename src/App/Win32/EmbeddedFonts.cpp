/*
 * Adds a fixed set of fonts held in the program's own resources to the process and shares them
 * through a reference count. The caller's flag makes a repeated acquire or release count once, and
 * one mutex guards the count and the handles. The fonts load when the count goes from 0 to 1 and
 * are removed when it goes from 1 to 0.
 */
#include "App/Win32/EmbeddedFonts.h"

#include <windows.h>

#include <mutex>

namespace vn::app {
namespace {

constexpr int kFirstFontResource = 2060;
constexpr int kFontCount = 3;

struct EmbeddedFontState {
    std::mutex mutex;
    int references = 0;
    HANDLE fonts[kFontCount] = {};
};

EmbeddedFontState& Fonts() {
    static EmbeddedFontState state;
    return state;
}

HANDLE AddFontResourceFromModule(int id) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!resource) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return nullptr;
    DWORD installed = 0;
    return ::AddFontMemResourceEx(bytes, ::SizeofResource(module, resource), nullptr, &installed);
}

}  // namespace

void AcquireManropeFonts(bool& reference) {
    if (reference) return;
    auto& state = Fonts();
    std::lock_guard lock(state.mutex);
    if (state.references++ == 0)
        for (int i = 0; i < kFontCount; ++i) state.fonts[i] = AddFontResourceFromModule(kFirstFontResource + i);
    reference = true;
}

void ReleaseEmbeddedFonts(bool& reference) {
    if (!reference) return;
    reference = false;
    auto& state = Fonts();
    std::lock_guard lock(state.mutex);
    if (state.references > 0 && --state.references == 0) {
        for (HANDLE& font : state.fonts) {
            // A face that failed to load left a null handle and is skipped; the others are still
            // removed.
            if (font) ::RemoveFontMemResourceEx(font);
            font = nullptr;
        }
    }
}

}  // namespace vn::app
