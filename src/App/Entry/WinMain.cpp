// Process entry: decides whether the program may run at all, sets up the process-wide facts every
// later step relies on, then hands over to the application controller.
#include <windows.h>

#include <clocale>

#include "App/Shell/StartupState.h"
#include "App/Win32/ApplicationController.h"
#include "App/Win32/DialogGallery.h"
#include "App/Win32/StartupGate.h"
#include "Base/Win32/UniqueHandle.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace vn::app;

    OsVersion version;
    const std::uint32_t build = GetRealOsVersion(version) ? version.build : 0;
    if (!IsWindowsBuildSupported(build)) return RefuseOldWindows(build);

    _wsetlocale(LC_ALL, L".UTF8");

    int galleryExitCode = 0;
    if (dialogs::RunDialogGalleryIfRequested(galleryExitCode)) return galleryExitCode;

    vn::base::UniqueHandle singleInstance;
    if (!AcquireSingleInstance(singleInstance)) return 0;
    StartupInProgress = true;

    CreateStartupWindow(instance);
    ::SetPriorityClass(::GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
    if (IsControlKeyDown() && AskToStartInSafeMode()) SafeModeActive = true;

    if (IsStartupAborted()) return 0;
    auto& controller = ApplicationController::Instance();
    if (!controller.Initialize(instance)) return 0;
    controller.RunStartupSequence();
    DestroyStartupWindow();
    // A close request during start-up closes the program now, through the normal path.
    if (IsStartupAborted()) {
        MainWindow* mainWindow = controller.GetMainWindow();
        if (mainWindow && mainWindow->Exists()) ::PostMessageW(mainWindow->Window(), WM_CLOSE, 0, 0);
    }

    MSG message{};
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) break;  // an invalid window handle is not possible here; stop rather than spin
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    controller.Shutdown(false);
    singleInstance.Reset();
    ::ExitProcess(static_cast<UINT>(message.wParam));
}
