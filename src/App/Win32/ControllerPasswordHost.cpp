/*
 * Lets the password operations reach the application controller from their own threads. Paths and
 * file notes are forwarded directly, while the settings snapshot is taken by a function run on the
 * main thread, with a time limit.
 */
#include "App/Win32/ControllerPasswordHost.h"

#include <chrono>

#include "App/Win32/ApplicationController.h"

namespace vn::app {
namespace {

constexpr auto kSnapshotTimeout = std::chrono::milliseconds(3000);

}  // namespace

std::u16string ControllerPasswordHost::CurrentConfigFilePath() { return controller_.CurrentConfigFilePath(); }

std::optional<SettingsSnapshot> ControllerPasswordHost::TakeSnapshotOnMainThread() {
    SaveGenerations& generations = generations_;
    ApplicationController& controller = controller_;
    // The lambda refers to the controller and the generations, not to this host, so those two must
    // outlive the call.
    return controller_.InvokeOnMainThreadFor<SettingsSnapshot>(
        [&controller, &generations] {
            // Braced values are evaluated left to right, so the generation is drawn after the
            // settings and path are read.
            return SettingsSnapshot{controller.CurrentSettings(), controller.CurrentConfigFilePath(), generations.Next()};
        },
        kSnapshotTimeout);
}

void ControllerPasswordHost::SetEffectiveConfigPath(std::u16string path) { controller_.SetEffectiveConfigPath(std::move(path)); }

void ControllerPasswordHost::NoteConfigFileWritten(std::u16string_view path) { controller_.NoteConfigFileWritten(path); }

void ControllerPasswordHost::RememberFileStamp(std::u16string_view path) { controller_.RememberFileStamp(path); }

}  // namespace vn::app
