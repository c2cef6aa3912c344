#pragma once
// The start-up gate: what decides whether the program may run at all, and the hidden start-up window
// that turns a close request during start-up into an orderly abort.
//
// Thread: main.
#include <windows.h>

#include <cstdint>

#include "App/Shell/StartupState.h"
#include "Base/Win32/UniqueHandle.h"

namespace vn::app {

inline constexpr wchar_t kSingleInstanceMutexName[] = L"Local\\Vantrel.SingleInstance";
inline constexpr wchar_t kStartupWindowClass[] = L"Vantrel.Startup";

// The version as the kernel reports it (not as the compatibility layer shims it). False when ntdll's
// RtlGetVersion is missing or fails.
bool GetRealOsVersion(OsVersion& version);

// Shows the "Windows too old" box (strings 509 and 510) and returns the exit code for it.
int RefuseOldWindows(std::uint32_t build);

// Creates the single-instance mutex and keeps it in holder. When another copy runs (or the mutex
// cannot be created) tells the user (strings 107 and 108) and returns false; nothing is sent to the
// running copy.
bool AcquireSingleInstance(base::UniqueHandle& holder);

// Registers "Vantrel.Startup" and creates the hidden start-up window; without a class (registration
// failed for another reason than "already exists") start-up goes on without it.
void CreateStartupWindow(HINSTANCE instance);
HWND StartupWindow();
LRESULT CALLBACK StartupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// Whether the left or right Ctrl key is down at this moment.
bool IsControlKeyDown();
// True only when the user answers Yes (strings 223-225).
bool AskToStartInSafeMode();

// The first call marks start-up aborted and ends the dialogs open on this thread with their cancel
// results; later dialogs of this thread return at once. Further calls do nothing.
void AbortStartup();
// Clears StartupInProgress and destroys the start-up window.
void DestroyStartupWindow();

}  // namespace vn::app
