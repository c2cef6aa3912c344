#pragma once
// Restores a saved placement onto the monitors there are now (see WindowPlacementFit).
// Thread: main (the window's).
#include <windows.h>

#include "Presentation/WindowPlacementFit.h"

namespace vn::app {

void RestoreWindowPlacement(HWND window, const SavedPlacement& saved);

}  // namespace vn::app
