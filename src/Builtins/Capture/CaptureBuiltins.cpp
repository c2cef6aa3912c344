// The Capture builtins: a screen rectangle to a file, the clipboard or a preview window, and an image
// file to a preview window. Every picture is given back to the capture system on every way out, unless
// a preview took it.
#include <cstdint>

#include "Base/Strings/StringId.h"
#include "Builtins/Capture/CaptureGeometry.h"
#include "Builtins/Capture/CapturePreviewHost.h"
#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Capture/ImageFiles.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// Hides the overlays (whatever the answer, the capture goes ahead) and captures; null for a rectangle
// that cannot be captured.
CaptureBitmap CaptureArea(ICaptureSystem& system, const std::optional<input::ScreenRect>& rect) {
    static_cast<void>(system.HideOwnWindows());
    if (!rect) return nullptr;
    return system.CaptureScreenRegion(*rect);
}

CaptureBitmap CaptureArea(ICaptureSystem& system, std::int64_t x, std::int64_t y, std::int64_t width,
                          std::int64_t height) {
    return CaptureArea(system, CaptureRectangle(x, y, width, height));
}

// Hands the picture to a preview window with its top-left corner at the point; the preview owns it
// from then on.
bool OpenPreview(OwnedCaptureBitmap& picture, input::ScreenPoint at) {
    if (!CapturePreviewHost().OpenPreview(picture.Get(), at.x, at.y)) return false;
    static_cast<void>(picture.Release());
    return true;
}

}  // namespace

BuiltinResult Bi_CaptureSaveRegion(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::CaptureSaveRegion, args, result)) return result;
    const std::u16string& fileName = args[0].AsText();
    ImageFileFormat format = ImageFileFormat::Bmp;
    // The name is checked first: a bad one fails the run even with a zero width.
    if (!ImageFormatFromFileName(fileName, format, result)) return result;
    if (!CaptureSizeGiven(args[3].AsInteger(), args[4].AsInteger())) {
        result.value = Value::Bool(false);
        return result;
    }
    ICaptureSystem& system = CurrentCaptureSystem();
    const OwnedCaptureBitmap capture(
        system, CaptureArea(system, args[1].AsInteger(), args[2].AsInteger(), args[3].AsInteger(), args[4].AsInteger()));
    if (!capture) {
        LogImageFailure(base::StringId::ScreenCaptureFailed, u"CaptureSaveRegion", fileName);
        result.value = Value::Bool(false);
        return result;
    }
    const bool saved = system.SaveBitmap(capture.Get(), fileName, format);
    if (!saved) LogImageFailure(base::StringId::ImageSaveFailed, u"CaptureSaveRegion", fileName);
    result.value = Value::Bool(saved);
    return result;
}

BuiltinResult Bi_CaptureCopyRegionToClipboard(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::CaptureCopyRegionToClipboard, args, result)) return result;
    result.value = Value::Bool(false);
    if (!CaptureSizeGiven(args[2].AsInteger(), args[3].AsInteger())) return result;
    ICaptureSystem& system = CurrentCaptureSystem();
    const OwnedCaptureBitmap capture(
        system, CaptureArea(system, args[0].AsInteger(), args[1].AsInteger(), args[2].AsInteger(), args[3].AsInteger()));
    if (!capture) {
        LogImageFailure(base::StringId::ScreenCaptureFailed, u"CaptureCopyRegionToClipboard", u"");
        return result;
    }
    result.value = Value::Bool(system.CopyToClipboard(capture.Get()));
    return result;
}

BuiltinResult Bi_CaptureShowRegion(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::CaptureShowRegion, args, result)) return result;
    result.value = Value::Bool(false);
    // Nothing here is logged: a preview that cannot be had simply answers false.
    if (!CaptureSizeGiven(args[2].AsInteger(), args[3].AsInteger())) return result;
    const std::optional<input::ScreenRect> rect =
        CaptureRectangle(args[0].AsInteger(), args[1].AsInteger(), args[2].AsInteger(), args[3].AsInteger());
    ICaptureSystem& system = CurrentCaptureSystem();
    OwnedCaptureBitmap capture(system, CaptureArea(system, rect));
    if (!capture) return result;
    // The picture lands exactly over the area it shows.
    result.value = Value::Bool(OpenPreview(capture, input::ScreenPoint{rect->left, rect->top}));
    return result;
}

BuiltinResult Bi_CaptureShowImage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::CaptureShowImage, args, result)) return result;
    const std::u16string& fileName = args[0].AsText();
    // The extension is only checked: the file is decoded by its content.
    ImageFileFormat format = ImageFileFormat::Bmp;
    if (!ImageFormatFromFileName(fileName, format, result)) return result;
    result.value = Value::Bool(false);
    ICaptureSystem& system = CurrentCaptureSystem();
    OwnedCaptureBitmap picture(system, system.LoadImageFile(fileName));
    const std::optional<CaptureSize> size = picture ? system.BitmapSize(picture.Get()) : std::nullopt;
    // Centred on the work area of the monitor under the pointer; at (0, 0) when that cannot be read.
    const std::optional<input::ScreenRect> work = size ? system.WorkAreaUnderPointer() : std::nullopt;
    const input::ScreenPoint at = work ? CenteredPicturePosition(*work, size->width, size->height) : input::ScreenPoint{};
    if (!size || !OpenPreview(picture, at)) {
        LogImageFailure(base::StringId::ImageLoadFailed, u"CaptureShowImage", fileName);
        return result;
    }
    result.value = Value::Bool(true);
    return result;
}

}  // namespace vn::scripting
