/*
 * One process-wide atomic handle; the release store pairs with the acquire load, so a reader also
 * sees what the publisher wrote beforehand.
 */
#include "Input/LastFocusWindow.h"

#include <atomic>

namespace vn::input {
namespace {

std::atomic<WindowHandle> g_lastFocusWindow{nullptr};

}  // namespace

void PublishLastFocusWindow(WindowHandle window) noexcept { g_lastFocusWindow.store(window, std::memory_order_release); }

WindowHandle LastFocusWindow() noexcept { return g_lastFocusWindow.load(std::memory_order_acquire); }

}  // namespace vn::input
