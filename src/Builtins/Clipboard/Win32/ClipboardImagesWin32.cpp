/*
 * Moves pictures between image files and the clipboard as CF_BITMAP. Both directions go through a
 * duplicate made by CopyBitmap. Placing loads and copies before the clipboard is opened, then
 * hands the copy over; saving holds the clipboard only while it checks and copies the bitmap.
 * OwnedBitmap keeps each handle in between, so early returns need no cleanup of their own.
 */
#include <windows.h>

#include <utility>

#include "Builtins/Capture/Win32/ImageFilesWin32.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Clipboard/ClipboardImages.h"

namespace vn::scripting {
namespace {

// A bitmap deleted when it goes unless released to a new owner.
class OwnedBitmap {
public:
    explicit OwnedBitmap(HBITMAP bitmap = nullptr) : bitmap_(bitmap) {}
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    ~OwnedBitmap() { DeleteGdiObject(bitmap_); }
    // Must not be given the handle already held: that one is deleted before the new one is stored.
    void Reset(HBITMAP bitmap) {
        DeleteGdiObject(bitmap_);
        bitmap_ = bitmap;
    }
    HBITMAP Get() const { return bitmap_; }
    HBITMAP Release() { return std::exchange(bitmap_, nullptr); }
    explicit operator bool() const { return bitmap_ != nullptr; }

private:
    HBITMAP bitmap_;
};

// Width and height 0 keep the source's size. The result is a new bitmap that the caller must
// delete.
HBITMAP CopyBitmap(HBITMAP bitmap) {
    return static_cast<HBITMAP>(::CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace

ImagePlaceOutcome PlaceImageFileOnClipboard(std::u16string_view path) {
    const OwnedBitmap loaded(LoadImageFileAsBitmap(path));
    if (!loaded) return ImagePlaceOutcome::LoadFailed;
    OwnedBitmap copy(CopyBitmap(loaded.Get()));
    if (!copy) return ImagePlaceOutcome::NotPlaced;
    const ClipboardSession session = OpenClipboardWithRetry();
    if (!session) return ImagePlaceOutcome::NotPlaced;
    ::EmptyClipboard();
    // Ownership passes only on a non-null result; on failure the copy still deletes the bitmap.
    if (::SetClipboardData(CF_BITMAP, copy.Get()) == nullptr) return ImagePlaceOutcome::NotPlaced;
    copy.Release();  // the clipboard owns it now
    return ImagePlaceOutcome::Placed;
}

ImageSaveOutcome SaveClipboardImageToFile(std::u16string_view path, ImageFileFormat format) {
    if (!::IsClipboardFormatAvailable(CF_BITMAP)) return ImageSaveOutcome::NoImage;
    OwnedBitmap copy;
    {
        const ClipboardSession session = OpenClipboardWithRetry();
        if (!session) return ImageSaveOutcome::NoImage;
        const auto bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
        BITMAP description{};
        if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof description, &description) != sizeof description)
            return ImageSaveOutcome::NoImage;
        // Multiplied in 64 bits: 65536 by 65536 is 2^32, which 32 bits would wrap to 0.
        if (description.bmWidth < 1 || description.bmHeight < 1 ||
            static_cast<std::uint64_t>(description.bmWidth) * static_cast<std::uint64_t>(description.bmHeight) >
                kMaxImagePixels)
            return ImageSaveOutcome::NoImage;
        // The clipboard's bitmap is the clipboard's: the file is written from a copy, with the
        // clipboard closed again.
        copy.Reset(CopyBitmap(bitmap));
        if (!copy) return ImageSaveOutcome::NoImage;
    }
    return SaveBitmapToImageFile(copy.Get(), path, format) ? ImageSaveOutcome::Saved : ImageSaveOutcome::SaveFailed;
}

}  // namespace vn::scripting
