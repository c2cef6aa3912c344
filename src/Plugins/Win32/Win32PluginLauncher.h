#pragma once
// Plugin processes on Windows. An executable starts suspended, inherits no handle and joins a job that
// kills it (and whatever it starts) when the program goes, before it runs a single instruction: a plugin
// that ran first could start a helper outside the job that keeps its channel's names alive after the
// program ended. Anything CreateProcessW cannot start (another kind of file, or one that asks for
// elevation) goes through the shell, and joins the job just after it started.
//
// Thread: any.
#include <functional>

#include "Plugins/Supervisor/PluginPlatform.h"

namespace vn::app {

class Win32PluginLauncher final : public IPluginLauncher {
public:
    // Asked when a channel is made: Safe Mode is settled only after the launcher exists.
    explicit Win32PluginLauncher(std::function<bool()> safeMode) : safeMode_(std::move(safeMode)) {}
    std::unique_ptr<IPluginChannel> MakeChannel() override;
    std::uint16_t ReadPeSubsystem(std::u16string_view path) override;
    std::unique_ptr<IPluginProcess> Start(std::u16string_view path, std::u16string_view parameters,
                                          PluginWindowShow show) override;
    PluginFileKind FileKind(std::u16string_view path) override;
    // Inside a kill-on-close job; a probe that does not end in 10 s is ended and waited for at most
    // 2 s more, so a program that cannot die never holds up an add (or the exit that waits for one).
    ChannelNameProbe ProbeChannelName(std::u16string_view path) override;
    std::string NewGuidText() override;

private:
    std::function<bool()> safeMode_;
};

class SteadyPluginClock final : public IPluginClock {
public:
    PluginClockPoint Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace vn::app
