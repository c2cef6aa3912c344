// The native build has no desktop: every message box counts as closed without a button.
#include "App/Shell/MessageBox.h"

namespace vn::app {

int ShowMessageBox(std::u16string_view, std::u16string_view, MessageBoxButtons buttons, MessageBoxIcon,
                   const MessageBoxOptions& options) {
    return EffectiveCancelResult(buttons, options);
}

}  // namespace vn::app
