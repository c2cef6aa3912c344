#pragma once
// Where the Capture builtins open their preview windows. The application shell, on a higher floor,
// keeps the previews and registers itself here while runs can happen; until then, and in tests that
// install none, the null host stands in and opens nothing.
//
// Thread: any run thread.
#include <cstdint>

#include "Builtins/Capture/CaptureSystem.h"

namespace vn::scripting {

class ICapturePreviewHost {
public:
    virtual ~ICapturePreviewHost() = default;
    // Starts a preview of the bitmap with the picture's top-left corner at (x, y) and returns without
    // waiting for its window. True: the preview owns the bitmap from now on. False (shut down, too many
    // previews open, no thread to be had): the bitmap is still the caller's.
    virtual bool OpenPreview(CaptureBitmap bitmap, std::int32_t x, std::int32_t y) = 0;
};

class NullCapturePreviewHost final : public ICapturePreviewHost {
public:
    bool OpenPreview(CaptureBitmap, std::int32_t, std::int32_t) override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetCapturePreviewHost(ICapturePreviewHost* host) noexcept;
ICapturePreviewHost& CapturePreviewHost() noexcept;

}  // namespace vn::scripting
