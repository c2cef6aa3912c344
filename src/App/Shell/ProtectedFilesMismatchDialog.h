#pragma once
// The start-up question when the protected files disagree (some encrypted, some not): encrypt them all,
// decrypt them all, or leave them (asked again at the next start).
// Thread: main.
#include <cstdint>

#include "Presentation/Dialogs/MessageBox.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {

MessageDialog BuildProtectedFilesMismatchDialog(const config::ProtectedFileStates& states);
// 2001 encrypt all, 2002 decrypt all, 2003 for every other answer (a dialog that could not be shown too).
std::int32_t ShowProtectedFilesMismatchDialog(const config::ProtectedFileStates& states);

}  // namespace vn::app
