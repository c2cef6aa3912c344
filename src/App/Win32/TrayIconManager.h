#pragma once
// The program's one notification-area icon (id 1 on the main window, callback WM_APP+0x01): it holds
// the picture of the current tray state and shows the tooltip of TrayModel. The icon is added at the end
// of start-up; before that the state is only recorded, and the first add shows it.
//
// Thread: main.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "App/Services/ITrayIconManager.h"

namespace vn::app {

class TrayIconManager final : public ITrayIconManager {
public:
    TrayIconManager() = default;
    TrayIconManager(const TrayIconManager&) = delete;
    TrayIconManager& operator=(const TrayIconManager&) = delete;
    ~TrayIconManager() override;

    bool Add(void* module, WindowHandle mainWindow) override;
    bool HasWindow() const override { return owner_ != nullptr; }
    bool AddAgainAfterTaskbarCreated() override;
    void SetTooltip(std::uint32_t state, std::u16string text) override;
    void SetPasswordOperationRunning(bool running) override;
    void RefreshTooltip(bool keepAwakeActive) override;
    void Remove() override;

    // For tests: what the icon shows.
    std::uint32_t State() const { return state_; }
    bool IconAdded() const { return iconAdded_; }
    std::u16string TooltipText() const;

private:
    HICON LoadStateIcon(std::uint32_t state) const;
    NOTIFYICONDATAW IconData(UINT flags) const;
    void ReplaceIcon(HICON icon);

    HINSTANCE module_ = nullptr;
    HWND owner_ = nullptr;
    HICON icon_ = nullptr;  // owned
    std::uint32_t state_ = 0;
    std::u16string stateText_;
    bool passwordOperation_ = false;
    bool keepAwake_ = false;
    bool iconAdded_ = false;
};

}  // namespace vn::app
