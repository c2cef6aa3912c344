#pragma once
// The dialogs the gallery shows, each with sample data in one or more states.
// Thread: main.
#include <functional>
#include <string>
#include <vector>

#include "Presentation/Dialogs/Win32/DialogHost.h"

namespace vn::app::dialogs {

struct GalleryState {
    std::u16string dialog;
    std::u16string state;
    // Opens the dialog with its sample data; returns when it closes.
    std::function<void()> show;
    // Fills in or presses something before the capture; may be empty.
    std::function<void(DialogHost&)> prepare;
};

std::vector<GalleryState> Catalogue();

}  // namespace vn::app::dialogs
