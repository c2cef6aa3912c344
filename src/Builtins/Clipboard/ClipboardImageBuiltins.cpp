// The Clipboard image builtins: an image file onto the clipboard as a bitmap, and the clipboard's
// bitmap into an image file.
#include "Builtins/Capture/ImageFiles.h"
#include "Builtins/Clipboard/ClipboardImages.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

BuiltinResult Bi_ClipboardLoadImage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardLoadImage, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    // The extension is checked although any format the file holds is read: the name promises one.
    ImageFileFormat format{};
    if (!ImageFormatFromFileName(path, format, result)) return result;
    const ImagePlaceOutcome outcome = PlaceImageFileOnClipboard(path);
    if (outcome == ImagePlaceOutcome::LoadFailed) LogImageFailure(base::StringId::ImageLoadFailed, u"ClipboardLoadImage", path);
    result.value = Value::Bool(outcome == ImagePlaceOutcome::Placed);
    return result;
}

BuiltinResult Bi_ClipboardSaveImage(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::ClipboardSaveImage, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    ImageFileFormat format{};
    if (!ImageFormatFromFileName(path, format, result)) return result;
    const ImageSaveOutcome outcome = SaveClipboardImageToFile(path, format);
    switch (outcome) {
        case ImageSaveOutcome::Saved:
            break;
        case ImageSaveOutcome::NoImage:
            LogImageFailure(base::StringId::ClipboardNoImage, u"ClipboardSaveImage", path);
            break;
        case ImageSaveOutcome::SaveFailed:
            LogImageFailure(base::StringId::ImageSaveFailed, u"ClipboardSaveImage", path);
            break;
    }
    result.value = Value::Bool(outcome == ImageSaveOutcome::Saved);
    return result;
}

}  // namespace vn::scripting
