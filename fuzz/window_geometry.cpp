// The Window builtins' arithmetic on any numbers: rectangles, sizes, DPIs and points anywhere in the
// 32-bit range never overflow (the native build checks under UndefinedBehaviorSanitizer), snapped and
// clipped frames stay inside what they were cut from, and a point mapped to the screen and back at
// one DPI is the point again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Builtins/Window/WindowGeometry.h"

namespace {

// Aborting is what makes libFuzzer report the input as a failure and keep it.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "window geometry: %s\n", what);
    std::abort();
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    // Takes up to sizeof(T) bytes and advances. Short input never fails: the missing bytes stay
    // zero, so on a little-endian machine the last bytes 34 12 read as an int32 give 0x1234.
    template <typename T>
    T Next() {
        T value{};
        const std::size_t n = std::min(sizeof(T), size);
        std::memcpy(&value, data, n);
        data += n, size -= n;
        return value;
    }
    // Braced initialisers run left to right, so the words are consumed in a fixed order. Nothing
    // sorts the edges, so inverted rectangles occur.
    vn::input::ScreenRect Rect() { return {Next<std::int32_t>(), Next<std::int32_t>(), Next<std::int32_t>(), Next<std::int32_t>()}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::scripting;
    Reader in{data, size};
    const ScreenRect area = in.Rect(), bounds = in.Rect(), physical = in.Rect(), logical = in.Rect();
    const std::uint64_t position = in.Next<std::uint64_t>() % 16;
    const std::int32_t width = in.Next<std::int32_t>(), height = in.Next<std::int32_t>();
    // Sixteen-bit reads keep both DPIs within 0..65535, and zero is possible.
    const std::uint32_t windowDpi = in.Next<std::uint16_t>(), monitorDpi = in.Next<std::uint16_t>();

    // An inverted area has no inside, so it skips the horizontal check, as does the centre
    // position.
    if (const auto snapped = SnapRectangle(position, area, width, height); snapped && position != kSnapCenter) {
        if (area.left <= area.right && (snapped->left < area.left || snapped->right > area.right)) Fail("snap left the area");
    }
    const FrameRequest clipped = ClipToArea(bounds, area);
    if (clipped.width < 0 || clipped.height < 0) Fail("negative clipped size");
    if (area.left < area.right && clipped.width > 0 && clipped.x + clipped.width > area.right) Fail("clip past the area");
    (void)EnsureVisiblePosition(bounds, area);
    (void)CenterPosition(bounds, area);
    (void)PlacementError({bounds.left, bounds.top, width, height}, true, true, area);
    (void)PlaceInWindowDpiSpace(area, bounds, physical, logical, windowDpi, monitorDpi);

    vn::app::ClientOrigin origin;
    origin.origin = {bounds.left, bounds.top};
    origin.windowDpi = windowDpi;
    origin.monitorDpi = windowDpi;  // one DPI: mapping there and back is exact
    // The low bit of position is used a second time here: 5 gives -1, 4 gives 1.
    origin.direction = (position & 1) ? -1 : 1;
    const WidePoint screen = MapWindowPointWithDpi(origin, PointDirection::ClientToScreen, width, height);
    // The way back takes 32-bit coordinates, so a wider result would be changed by the cast and
    // fail the comparison wrongly.
    if (screen.x >= INT32_MIN && screen.x <= INT32_MAX && screen.y >= INT32_MIN && screen.y <= INT32_MAX) {
        const WidePoint back = MapWindowPointWithDpi(origin, PointDirection::ScreenToClient, static_cast<std::int32_t>(screen.x),
                                                     static_cast<std::int32_t>(screen.y));
        if (back.x != width || back.y != height) Fail("mapping there and back moved the point");
    }
    // With differing DPIs the round trip need not be exact, so these calls are only run, not
    // compared.
    origin.monitorDpi = monitorDpi;
    (void)MapWindowPointWithDpi(origin, PointDirection::ClientToScreen, width, height);
    (void)MapWindowPointWithDpi(origin, PointDirection::ScreenToClient, width, height);

    // The rest of the input becomes the path, two bytes per unit; an odd last byte is ignored.
    std::u16string path;
    while (in.size >= 2) path.push_back(in.Next<char16_t>());
    const std::u16string_view name = ExecutableNameOf(path), folder = ExecutableFolderOf(path);
    if (name.size() > path.size() || folder.size() > path.size()) Fail("a cut longer than the path");
    return 0;
}
