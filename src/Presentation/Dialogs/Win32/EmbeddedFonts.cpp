/*
 * Registers three font resources of the executable with GDI while somebody uses them. One
 * function-local state holds the use count and the font handles, and acquire, release and the
 * count query each lock its mutex first. The first successful acquire registers the faces, later
 * ones only raise the count, and the release that brings it to zero removes them. The caller's
 * bool is its claim on one use, so a second release with the same bool does nothing.
 */
#include "Presentation/Dialogs/Win32/EmbeddedFonts.h"

#include <windows.h>

#include <mutex>

namespace vn::app {
namespace {

constexpr int kFontCount = 3;

struct EmbeddedFontState {
    std::mutex mutex;
    int uses = 0;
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
    const DWORD size = ::SizeofResource(module, resource);
    if (!bytes || size == 0) return nullptr;
    DWORD installed = 0;
    return ::AddFontMemResourceEx(bytes, size, nullptr, &installed);
}

void RemoveAll(EmbeddedFontState& state) {
    for (HANDLE& font : state.fonts) {
        // After a partial registration the remaining slots are still null and are skipped.
        if (font) ::RemoveFontMemResourceEx(font);
        font = nullptr;
    }
}

}  // namespace

void AcquireManropeFonts(bool& acquired) {
    acquired = false;
    auto& state = Fonts();
    std::lock_guard lock(state.mutex);
    if (state.uses > 0) {
        ++state.uses;
        acquired = true;
        return;
    }
    for (int i = 0; i < kFontCount; ++i) {
        state.fonts[i] = AddFontResourceFromModule(kFirstManropeResource + i);
        if (!state.fonts[i]) {
            // The count stays 0 here, so the next acquire tries all the faces again.
            RemoveAll(state);
            return;
        }
    }
    state.uses = 1;
    acquired = true;
}

void ReleaseEmbeddedFonts(bool& acquired) {
    if (!acquired) return;
    acquired = false;
    auto& state = Fonts();
    std::lock_guard lock(state.mutex);
    if (state.uses > 0 && --state.uses == 0) RemoveAll(state);
}

int ManropeFontUseCountForTesting() {
    auto& state = Fonts();
    std::lock_guard lock(state.mutex);
    return state.uses;
}

}  // namespace vn::app
