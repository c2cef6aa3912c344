// The Capture builtins that write a screen rectangle to a file or the clipboard. Every capture is
// given back to the capture system on every way out.
#include <cstdint>

#include "Base/Strings/StringId.h"
#include "Builtins/Capture/CaptureGeometry.h"
#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Capture/ImageFiles.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// Hides the overlays (whatever the answer, the capture goes ahead) and captures; null for a rectangle
// that cannot be captured.
CaptureBitmap CaptureArea(ICaptureSystem& system, std::int64_t x, std::int64_t y, std::int64_t width,
                          std::int64_t height) {
    const std::optional<input::ScreenRect> rect = CaptureRectangle(x, y, width, height);
    static_cast<void>(system.HideOwnWindows());
    if (!rect) return nullptr;
    return system.CaptureScreenRegion(*rect);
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

}  // namespace vn::scripting
