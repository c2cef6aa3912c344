/*
 * Builds the hint window on a surface that the hint object owns, keeping a plain pointer beside it
 * for direct window calls.
 */
#include "App/Win32/OverlayPresenters.h"

#include <memory>

namespace vn::app {
namespace {

std::unique_ptr<HintWindowSurface> MakeSurface(HintWindowSurface*& keep) {
    auto surface = std::make_unique<HintWindowSurface>();
    keep = surface.get();
    return surface;
}

}  // namespace

// surface_ is declared before hints_, so it is set to null first and MakeSurface then fills it;
// with the members swapped, the null would overwrite the pointer.
BuiltInHintWindow::BuiltInHintWindow(HINSTANCE instance, const config::HintWindowSettings& settings)
    : surface_(nullptr), hints_(MakeSurface(surface_), [] { return std::chrono::steady_clock::now(); }) {
    if (!surface_->Create(instance, hints_)) return;
    hints_.ApplySettings(settings);
    scripting::RegisterCaptureHintWindow(this);
}

}  // namespace vn::app
