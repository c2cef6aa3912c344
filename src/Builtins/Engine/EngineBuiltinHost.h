#pragma once
// What the Engine builtins need of the application shell, which lives on a higher floor: the requests
// posted to its main window, the reload it runs on its own thread, the engine state byte and the paths
// it found at start-up. The shell registers its implementation once the main window exists; until
// then, and in tests that install none, the null host stands in: there is no main window, nothing is
// posted, nothing reloads and no path is known.
//
// Thread: any run thread. Implementations post or wait for the main thread; they never change the
// shell's objects themselves.
#include <chrono>
#include <cstdint>
#include <string>

namespace vn::scripting {

class IEngineBuiltinHost {
public:
    virtual ~IEngineBuiltinHost() = default;
    // Each false when there is no main window or the post failed.
    virtual bool PostStopAllActions() = 0;
    virtual bool PostEnabledState(bool enable) = 0;
    virtual bool PostClose() = 0;
    // Reads the configuration again and applies it on the main thread, waiting up to timeout for the
    // main thread to start; a started reload is awaited to its end. True only when the new configuration
    // is in use; false also once the program is closing.
    virtual bool ReloadOnMainThread(std::chrono::milliseconds timeout) = 0;
    // 0 active, 1 disabled, 2 disabled for the focused application, 3 active letting the next draw-button
    // press through; above 3 counts as active.
    virtual std::uint8_t EngineState() = 0;
    // Moves an active engine to state 3 and has the hooks see it; a disabled engine stays as it is.
    virtual void LetNextGestureThrough() = 0;
    virtual std::u16string ExecutableFolder() = 0;
    // The config.toml found at start-up, and the file actually in use (a redirect stub may point away).
    virtual std::u16string LocalConfigPath() = 0;
    virtual std::u16string EffectiveConfigPath() = 0;
};

class NullEngineBuiltinHost final : public IEngineBuiltinHost {
public:
    bool PostStopAllActions() override { return false; }
    bool PostEnabledState(bool) override { return false; }
    bool PostClose() override { return false; }
    bool ReloadOnMainThread(std::chrono::milliseconds) override { return false; }
    std::uint8_t EngineState() override { return 0; }
    void LetNextGestureThrough() override {}
    std::u16string ExecutableFolder() override { return {}; }
    std::u16string LocalConfigPath() override { return {}; }
    std::u16string EffectiveConfigPath() override { return {}; }
};

// The registered host must outlive every run; null restores the null host.
void SetEngineBuiltinHost(IEngineBuiltinHost* host) noexcept;
IEngineBuiltinHost& EngineBuiltinHost() noexcept;

}  // namespace vn::scripting
