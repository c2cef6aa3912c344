#pragma once
// The trail's surface on the program's overlay window: the window's device context, taken from the input
// event worker, and two solid pens. Placement calls never wait for the window's own thread: when that
// thread is itself waiting for the input worker to stop, a waiting SetWindowPos or ShowWindow would hold
// the worker past its stop limit.
#include <windows.h>

#include <cstdint>

#include "Base/Win32/UniqueHandle.h"
#include "Presentation/Trail/GdiTraceRenderer.h"

namespace vn::app {

// What the surface needs of the overlay window; its owner implements it. Every call may come from the
// input worker and must not wait for the window's thread.
class ITrailWindow {
public:
    virtual ~ITrailWindow() = default;
    virtual HWND Window() const = 0;
    // Over the virtual screen and topmost, when the window is the overlay and its z-order asks for it.
    virtual void RaiseForTrail() = 0;
    // Every client pixel in the transparent key colour.
    virtual void FillColorKey() = 0;
    // Back in the configured z-order after the trail is hidden.
    virtual void RestoreZOrder() = 0;
};

class GdiTraceSurface final : public ITraceSurface {
public:
    // The window must outlive the surface.
    explicit GdiTraceSurface(ITrailWindow& window);
    ~GdiTraceSurface() override;

    bool Begin() override;
    void CreatePens(std::uint32_t rgb, std::int32_t widthPx) override;
    void Select(Pen pen) override;
    input::ScreenPoint ToClient(input::ScreenPoint screen) override;
    void DrawLine(input::ScreenPoint from, input::ScreenPoint to) override;
    void Release() override;
    void Hide() override;

private:
    ITrailWindow& window_;
    HWND dcWindow_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ originalPen_ = nullptr;
    base::UniqueGdiObject trailPen_;
    base::UniqueGdiObject erasePen_;
};

}  // namespace vn::app
