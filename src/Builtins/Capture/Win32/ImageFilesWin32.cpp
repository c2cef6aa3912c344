/*
 * Turns image files into GDI bitmaps and GDI bitmaps into image files, with GDI+ doing the
 * decoding and encoding. Loading opens the file, checks its dimensions and only then makes the
 * bitmap. Saving finds the encoder by MIME type, encodes into a memory stream, copies the stream
 * into a string and hands that to the atomic file writer. In both directions the GDI+ session is
 * declared before the image, so the image is disposed of while the session still stands.
 */
#include "Builtins/Capture/Win32/ImageFilesWin32.h"

#include <objidl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "Base/Win32/UniqueComInterface.h"
#include "Presentation/Win32/GdiplusSession.h"
#include "Storage/Win32/AtomicFileWriter.h"

namespace vn::scripting {
namespace {

using namespace Gdiplus::DllExports;

// The encoder parameter for JPEG quality: {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}.
constexpr GUID kEncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
constexpr ULONG kJpegQuality = 90;

// Copies unit by unit, as both types are 16 bits wide on Windows, and supplies the terminating NUL
// that a view lacks and GDI+ needs.
std::wstring WidePath(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }

// A GDI+ bitmap, disposed of when it goes.
class GdiplusBitmap {
public:
    GdiplusBitmap() = default;
    // A copy would dispose of the same image twice.
    GdiplusBitmap(const GdiplusBitmap&) = delete;
    GdiplusBitmap& operator=(const GdiplusBitmap&) = delete;
    ~GdiplusBitmap() {
        if (bitmap_ != nullptr) GdipDisposeImage(bitmap_);
    }
    // For one GDI+ create call on an empty holder: a second call would overwrite the pointer and
    // leak the first image.
    Gdiplus::GpBitmap** Out() { return &bitmap_; }
    Gdiplus::GpBitmap* Get() const { return bitmap_; }

private:
    Gdiplus::GpBitmap* bitmap_ = nullptr;
};

const wchar_t* MimeTypeOf(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::Png: return L"image/png";
        case ImageFileFormat::Jpeg: return L"image/jpeg";
        // Leaves the switch for the BMP answer below, which any value outside the enumerators gets
        // too.
        case ImageFileFormat::Bmp: break;
    }
    return L"image/bmp";
}

bool FindEncoder(const wchar_t* mimeType, CLSID& encoder) {
    UINT count = 0;
    UINT bytes = 0;
    if (GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 || bytes == 0) return false;
    // Sized by bytes, not by count: GDI+ puts the strings that the entries point to, MimeType
    // among them, behind the array in the same block. The CLSID is therefore copied out before the
    // buffer goes.
    std::vector<std::uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != nullptr && std::wstring_view(codecs[i].MimeType) == mimeType) {
            encoder = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// The encoded image in bytes, through a growing in-memory stream.
bool EncodeToMemory(Gdiplus::GpBitmap* image, const CLSID& encoder, const Gdiplus::EncoderParameters* parameters,
                    std::string& bytes) {
    // Created with TRUE below, the stream frees its own memory block when it is released.
    base::UniqueComInterface<IStream> stream;
    // ComOut hands the stream over at the end of the statement: test it in the next one.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, base::ComOut(stream)))) return false;
    if (!stream) return false;
    if (GdipSaveImageToStream(image, stream.Get(), &encoder, parameters) != Gdiplus::Ok) return false;
    // The size is needed to make room for the read. STATFLAG_NONAME leaves out the name, which
    // would otherwise have to be freed here.
    STATSTG facts{};
    if (FAILED(stream.Get()->Stat(&facts, STATFLAG_NONAME)) || facts.cbSize.QuadPart == 0 ||
        facts.cbSize.QuadPart > 0x7FFFFFFF)
        return false;
    bytes.resize(static_cast<std::size_t>(facts.cbSize.QuadPart));
    const LARGE_INTEGER start{};
    // Saving left the position behind the written bytes; without going back to the start the read
    // would find nothing.
    if (FAILED(stream.Get()->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
    ULONG read = 0;
    if (FAILED(stream.Get()->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
        return false;
    return true;
}

}  // namespace

HBITMAP LoadImageFileAsBitmap(std::u16string_view path) {
    const app::ScopedGdiplusSession session;
    if (!session) return nullptr;
    GdiplusBitmap image;
    const std::wstring widePath = WidePath(path);
    if (GdipCreateBitmapFromFile(widePath.c_str(), image.Out()) != Gdiplus::Ok || image.Get() == nullptr) return nullptr;
    UINT width = 0;
    UINT height = 0;
    if (GdipGetImageWidth(image.Get(), &width) != Gdiplus::Ok || GdipGetImageHeight(image.Get(), &height) != Gdiplus::Ok)
        return nullptr;
    // Multiplied in 64 bits: 65,536 x 65,536 would wrap to 0 in 32 bits and pass. Exactly 8,192 x
    // 8,192 is still accepted.
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > kMaxImagePixels) return nullptr;
    HBITMAP bitmap = nullptr;
    // Transparent pixels are blended over opaque white.
    if (GdipCreateHBITMAPFromBitmap(image.Get(), &bitmap, 0xFFFFFFFF) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

bool SaveBitmapToImageFile(HBITMAP bitmap, std::u16string_view path, ImageFileFormat format) {
    if (bitmap == nullptr) return false;
    std::string bytes;
    {
        const app::ScopedGdiplusSession session;
        if (!session) return false;
        GdiplusBitmap image;
        if (GdipCreateBitmapFromHBITMAP(bitmap, nullptr, image.Out()) != Gdiplus::Ok || image.Get() == nullptr)
            return false;
        CLSID encoder{};
        if (!FindEncoder(MimeTypeOf(format), encoder)) return false;
        // The parameter block stores only a pointer to this value, so it must live until the
        // encoding is done.
        ULONG quality = kJpegQuality;
        Gdiplus::EncoderParameters parameters{};
        // EncoderParameters has room for one entry; a second would need a larger block.
        parameters.Count = 1;
        parameters.Parameter[0].Guid = kEncoderQuality;
        parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
        parameters.Parameter[0].NumberOfValues = 1;
        parameters.Parameter[0].Value = &quality;
        // The quality goes to the JPEG encoder alone; PNG and BMP get no parameters.
        if (!EncodeToMemory(image.Get(), encoder, format == ImageFileFormat::Jpeg ? &parameters : nullptr, bytes))
            return false;
    }
    // Encoded in memory first and put in place whole: GDI+ writing over the file itself would leave a
    // cut or empty file (and lose the old one) when the encoder fails part-way.
    return config::WriteFileAtomically(path, bytes);
}

}  // namespace vn::scripting
