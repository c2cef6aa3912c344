#pragma once
// Windows that scripts hid, shown again at exit.
// Thread: main, except Count, which any thread may read (WindowHide checks it on run threads).
#include <cstddef>
#include <memory>
#include <string>

#include "App/Services/ServicePayloads.h"
#include "App/Shell/WindowHandle.h"

namespace vn::app {

class IScriptHiddenWindows {
public:
    virtual ~IScriptHiddenWindows() = default;
    virtual void Add(std::shared_ptr<HiddenWindowNotice> notice) = 0;
    virtual void Forget(WindowHandle window) = 0;
    virtual void ShowAll() = 0;
    virtual void RestoreAfterRestart(WindowHandle mainWindow, std::u16string statePath) = 0;
    virtual bool HasEntries() const = 0;
    // Timer 10: forgets windows that are gone or shown again.
    virtual void Upkeep() = 0;
    // How many windows the table holds now; an atomic read, kept by the main thread's updates.
    virtual std::size_t Count() const noexcept = 0;
};

class NullScriptHiddenWindows final : public IScriptHiddenWindows {
public:
    void Add(std::shared_ptr<HiddenWindowNotice>) override {}
    void Forget(WindowHandle) override {}
    void ShowAll() override {}
    void RestoreAfterRestart(WindowHandle, std::u16string) override {}
    bool HasEntries() const override { return false; }
    void Upkeep() override {}
    std::size_t Count() const noexcept override { return 0; }
};

}  // namespace vn::app
