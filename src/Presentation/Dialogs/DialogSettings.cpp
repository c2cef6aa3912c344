/*
 * Keeps one process-wide source function and asks it for a snapshot on every call, falling back to
 * shared default settings when no source is set or it returns null.
 */
#include "Presentation/Dialogs/DialogSettings.h"

#include <atomic>

namespace vn::app::dialogs {
namespace {

std::atomic<DialogSettingsSource> g_source{nullptr};

}  // namespace

void SetDialogSettingsSource(DialogSettingsSource source) noexcept { g_source.store(source); }

std::shared_ptr<const config::Settings> CurrentDialogSettings() {
    if (const DialogSettingsSource source = g_source.load())
        if (auto settings = source()) return settings;
    // Created on the first fallback only; initialising a local static is thread-safe.
    static const auto defaults = std::make_shared<const config::Settings>();
    return defaults;
}

}  // namespace vn::app::dialogs
