#include "Builtins/Clipboard/ClipboardImages.h"

namespace vn::scripting {

// No image codec natively: nothing is read or written, and the failures say so.
ImagePlaceOutcome PlaceImageFileOnClipboard(std::u16string_view) { return ImagePlaceOutcome::LoadFailed; }

ImageSaveOutcome SaveClipboardImageToFile(std::u16string_view, ImageFileFormat) { return ImageSaveOutcome::NoImage; }

}  // namespace vn::scripting
