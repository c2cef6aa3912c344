#pragma once
// The hint box's window: a layered, click-through, never-activated popup that the hint presenter lays
// out, shows, fades and hides. Its window procedure hands requests and timers to the presenter.
//
// Thread: main (the window's); HasWindow and Wake from any thread.
#include <windows.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Presentation/Hint/HintWindow.h"

namespace vn::app {

inline constexpr wchar_t kHintWindowClass[] = L"VantrelHintWindow";
inline constexpr UINT kHintRequestMessage = WM_APP + 2;

class HintWindowSurface final : public IHintSurface {
public:
    HintWindowSurface() = default;
    HintWindowSurface(const HintWindowSurface&) = delete;
    HintWindowSurface& operator=(const HintWindowSurface&) = delete;
    ~HintWindowSurface() override;

    // Registers the class and makes the window, which then forwards to `owner`; false when it could not.
    bool Create(HINSTANCE instance, HintWindow& owner);
    void Destroy();
    HWND Window() const { return window_.load(std::memory_order_acquire); }

    bool HasWindow() const override { return Window() != nullptr; }
    bool Wake() override;
    void SetTimer(HintTimer timer, std::uint32_t milliseconds) override;
    void KillTimer(HintTimer timer) override;
    bool IsVisible() const override;
    void Hide() override;
    void SetAlpha(std::uint8_t alpha) override;
    void ApplySettings(const config::HintWindowSettings& settings) override;
    void LayoutAndShow(std::u16string_view group, std::u16string_view action, std::u16string_view note,
                       input::ScreenPoint anchor, input::WindowHandle window) override;

private:
    struct HintLine {
        std::u16string text;
        HFONT font = nullptr;
        std::uint32_t colorArgb = 0;
        RECT rect{};
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void RebuildFonts(std::uint32_t dpi);
    void Paint();

    std::atomic<HWND> window_{nullptr};
    HintWindow* owner_ = nullptr;
    config::HintWindowSettings settings_;
    std::array<base::UniqueGdiObject, 3> fonts_;  // group, action, note
    std::uint32_t fontDpi_ = 0;
    std::vector<HintLine> lines_;
    std::uint32_t backgroundArgb_ = 0xFFF7F7F5;
    std::int32_t borderWidth_ = 1;
    UINT textFlags_ = 0;
};

}  // namespace vn::app
