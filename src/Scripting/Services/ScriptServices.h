#pragma once
// The script services that outlive the run that sets them up (timers, folder watches), as the builtins
// reach them. The input side of the shell owns the real services for the program's whole run and
// registers them here; until it does (and in tests that register none) the null services stand in and
// refuse every request, so a script is never told that something was set up when it was not.
//
// Thread: any; every implementation guards itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vn::scripting {

class IScriptTimerService {
public:
    virtual ~IScriptTimerService() = default;
    // Creates the timer or replaces the one of this exact name. The caller has checked startDelayMs >= 0,
    // intervalMs >= 1 and repeatCount >= 0 (0 repeats until deleted). False once the service is shut down.
    virtual bool Create(std::u16string_view name, std::int64_t startDelayMs, std::int64_t intervalMs,
                        std::int64_t repeatCount, std::string utf8Script) = 0;
    virtual bool Delete(std::u16string_view name) = 0;
    virtual void DeleteAll() = 0;
    virtual bool Exists(std::u16string_view name) = 0;
    virtual std::vector<std::u16string> ListNames() = 0;
    // True when the timer exists, also when it already was in the asked state.
    virtual bool SetPaused(std::u16string_view name, bool paused) = 0;
    // The owner's teardown: stops the worker and drops every timer; later calls are refused.
    virtual void Shutdown() = 0;
};

class IScriptFolderWatchService {
public:
    virtual ~IScriptFolderWatchService() = default;
    // Starts a watch, replacing the one of this exact name; false when the folder can't be opened or
    // watched (the old watch then stays as it was).
    virtual bool Create(std::u16string_view name, std::u16string_view folderPath, bool watchSubtree,
                        std::uint32_t notifyFilter, std::string utf8Script) = 0;
    virtual bool Delete(std::u16string_view name) = 0;
    virtual void DeleteAll() = 0;
    virtual std::vector<std::u16string> ListNames() = 0;
    // The owner's teardown: stops every watch and the worker; later calls are refused.
    virtual void Shutdown() = 0;
};

class NullScriptTimerService final : public IScriptTimerService {
public:
    bool Create(std::u16string_view, std::int64_t, std::int64_t, std::int64_t, std::string) override { return false; }
    bool Delete(std::u16string_view) override { return false; }
    void DeleteAll() override {}
    bool Exists(std::u16string_view) override { return false; }
    std::vector<std::u16string> ListNames() override { return {}; }
    bool SetPaused(std::u16string_view, bool) override { return false; }
    void Shutdown() override {}
};

class NullScriptFolderWatchService final : public IScriptFolderWatchService {
public:
    bool Create(std::u16string_view, std::u16string_view, bool, std::uint32_t, std::string) override { return false; }
    bool Delete(std::u16string_view) override { return false; }
    void DeleteAll() override {}
    std::vector<std::u16string> ListNames() override { return {}; }
    void Shutdown() override {}
};

// The registered services; a null pointer registers the null service. What is registered must outlive
// every run that can reach it (the shell unregisters before it shuts the services down).
struct ScriptServiceSet {
    IScriptTimerService* timers = nullptr;
    IScriptFolderWatchService* folderWatches = nullptr;
};

void SetProcessScriptServices(const ScriptServiceSet& services) noexcept;
IScriptTimerService& ProcessScriptTimers() noexcept;
IScriptFolderWatchService& ProcessFolderWatches() noexcept;

// Registers services for a scope (tests) and puts the previous ones back.
class ScopedProcessScriptServices {
public:
    explicit ScopedProcessScriptServices(const ScriptServiceSet& services);
    ~ScopedProcessScriptServices();
    ScopedProcessScriptServices(const ScopedProcessScriptServices&) = delete;
    ScopedProcessScriptServices& operator=(const ScopedProcessScriptServices&) = delete;

private:
    IScriptTimerService* previousTimers_;
    IScriptFolderWatchService* previousWatches_;
};

}  // namespace vn::scripting
