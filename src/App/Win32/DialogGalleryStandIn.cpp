// The dialog gallery comes with the dialog engine. Until then no gallery can run, and the program
// starts normally whatever was requested.
#include "App/Win32/DialogGallery.h"

namespace vn::app::dialogs {

bool RunDialogGalleryIfRequested(int&) { return false; }

}  // namespace vn::app::dialogs
