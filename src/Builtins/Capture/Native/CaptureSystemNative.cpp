// The native build has no screen: nothing can be captured or shown.
#include "Builtins/Capture/CaptureSystem.h"

namespace vn::scripting {
namespace {

// Capturing and loading both give null, so the builtins take their ordinary failure paths.
// OwnedCaptureBitmap skips null, which is why DeleteBitmap can be empty.
class NoCapture final : public ICaptureSystem {
public:
    bool HideOwnWindows() override { return true; }
    CaptureBitmap CaptureScreenRegion(const input::ScreenRect&) override { return nullptr; }
    bool SaveBitmap(CaptureBitmap, std::u16string_view, ImageFileFormat) override { return false; }
    bool CopyToClipboard(CaptureBitmap) override { return false; }
    void DeleteBitmap(CaptureBitmap) override {}
    CaptureBitmap LoadImageFile(std::u16string_view) override { return nullptr; }
    std::optional<CaptureSize> BitmapSize(CaptureBitmap) override { return std::nullopt; }
    std::optional<input::ScreenRect> WorkAreaUnderPointer() override { return std::nullopt; }
};

}  // namespace

ICaptureSystem& PlatformCaptureSystem() {
    // Built on the first call, which C++ makes safe across threads, and kept until the program
    // exits, so the returned reference stays valid during runs.
    static NoCapture capture;
    return capture;
}

}  // namespace vn::scripting
