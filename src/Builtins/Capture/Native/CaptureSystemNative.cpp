// The native build has no screen: nothing can be captured.
#include "Builtins/Capture/CaptureSystem.h"

namespace vn::scripting {
namespace {

class NoCapture final : public ICaptureSystem {
public:
    bool HideOwnWindows() override { return true; }
    CaptureBitmap CaptureScreenRegion(const input::ScreenRect&) override { return nullptr; }
    bool SaveBitmap(CaptureBitmap, std::u16string_view, ImageFileFormat) override { return false; }
    bool CopyToClipboard(CaptureBitmap) override { return false; }
    void DeleteBitmap(CaptureBitmap) override {}
};

}  // namespace

ICaptureSystem& PlatformCaptureSystem() {
    static NoCapture capture;
    return capture;
}

}  // namespace vn::scripting
