// Region cells and exclusion-zone rectangles on arbitrary 32-bit inputs, under UBSan: no overflow, and
//   - RegionCellAt gives a row in 1..rows and a column in 1..cols (0 rows or columns counting as 1);
//   - MapZoneRect of a zone that is not fixed gives a rectangle that is not inverted and starts
//     inside the target (at or right of its left edge and at or below its top edge).
// The input is read as little-endian 32-bit words, missing ones being 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Input/ExclusionZones.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::int32_t Next() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= std::uint32_t{at < size ? data[at++] : std::uint8_t{0}} << (8 * i);
        return static_cast<std::int32_t>(word);
    }
    vn::input::ScreenRect Rect() {
        vn::input::ScreenRect r;
        r.left = Next();
        r.top = Next();
        r.right = Next();
        r.bottom = Next();
        return r;
    }
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "zone_geometry: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn;
    Reader in{data, size};
    const std::int32_t modes = in.Next();
    const input::ScreenPoint point{in.Next(), in.Next()};
    const input::ScreenRect reference = in.Rect();
    config::RegionLayout layout;
    layout.enabled = true;
    layout.rows = static_cast<std::uint8_t>(modes);
    layout.cols = static_cast<std::uint8_t>(modes >> 8);
    const config::RegionCell cell = input::RegionCellAt(point, reference, layout);
    if (cell.row < 1 || cell.row > std::max<int>(layout.rows, 1)) Fail("row outside the layout");
    if (cell.col < 1 || cell.col > std::max<int>(layout.cols, 1)) Fail("column outside the layout");

    config::ExclusionZone zone;
    zone.left = in.Next();
    zone.top = in.Next();
    zone.right = in.Next();
    zone.bottom = in.Next();
    zone.anchor = (modes >> 16) & 1 ? config::ZoneAnchor::RelativeToWindow : config::ZoneAnchor::RelativeToScreen;
    zone.left_mode = static_cast<config::ZoneEdgeMode>((modes >> 17) & 1);
    zone.top_mode = static_cast<config::ZoneEdgeMode>((modes >> 18) & 1);
    zone.width_mode = static_cast<config::ZoneSizeMode>(((modes >> 19) & 3) % 3);
    zone.height_mode = static_cast<config::ZoneSizeMode>(((modes >> 21) & 3) % 3);
    const input::ScreenRect design = in.Rect();
    const input::ScreenRect target = in.Rect();
    const input::ScreenRect mapped = input::MapZoneRect(zone, design, reference, target);
    if (mapped.right < mapped.left || mapped.bottom < mapped.top) Fail("an inverted rectangle");
    if (mapped.left < target.left || mapped.top < target.top) Fail("a rectangle starting outside the target");
    return 0;
}
