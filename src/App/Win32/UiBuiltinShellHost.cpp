#include "App/Win32/UiBuiltinShellHost.h"

#include <windows.h>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Win32/WideText.h"
#include "Console/DiagnosticOutput.h"

namespace vn::app {

void UiBuiltinShellHost::ClearPrintLog() {
    console_->ClearUserTab();
    // Lines printed while the console was closed go too; a missing file is no failure.
    ::DeleteFileW(base::AsWide(DiagnosticOutput::LogFilePath(base::kUserStream)));
}

}  // namespace vn::app
