/*
 * Checks three small decisions about the overlay window: where it sits in the window order,
 * whether a raw number is a valid mode, and how an opacity fraction becomes an alpha value.
 */
#include "App/Shell/OverlayZOrder.h"

#include <gtest/gtest.h>

#include <limits>

namespace vn::app {
namespace {

TEST(OverlayZOrder, ParksTheOverlayWhileNothingIsDrawn) {
    using Mode = OverlayZOrderMode;
    // The first two flags park the overlay whatever else is set, and so do the values 1 and 2 of
    // the third field. With 0 or 3, the last flag picks bottom over topmost.
    const struct {
        OverlayZOrderInputs inputs;
        Mode expected;
    } kRows[] = {
        {{false, false, 0, false}, Mode::TopmostFullScreen},
        {{false, false, 0, true}, Mode::BottomFullScreen},
        {{false, false, 3, true}, Mode::BottomFullScreen},   // enabled, next press let through
        {{false, false, 3, false}, Mode::TopmostFullScreen},
        {{true, false, 0, true}, Mode::Parked},              // the trail is off
        {{false, true, 0, false}, Mode::Parked},             // Safe Mode
        {{false, false, 1, true}, Mode::Parked},             // disabled
        {{false, false, 2, false}, Mode::Parked},            // suspended for a focused group
    };
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ChooseOverlayZOrder(kRows[i].inputs), kRows[i].expected);
    }
}

TEST(OverlayZOrder, KnowsItsModes) {
    const struct {
        std::int32_t value;
        bool known;
    } kRows[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(IsOverlayZOrderMode(row.value), row.known);
    }
}

TEST(OverlayZOrder, OpacityBecomesAClampedTruncatedAlpha) {
    // The fraction is scaled by 255 and cut, not rounded: 0.85 gives 216.75 and so 216, 0.5 gives
    // 127.5 and so 127. NaN needs care because it fails ordinary range comparisons and has no
    // defined conversion to an integer; it counts as 0.
    const struct {
        double fraction;
        int alpha;
    } kRows[] = {{1.7, 255}, {1.0, 255}, {0.85, 216}, {0.5, 127}, {0.05, 12}, {0.0, 0}, {-0.2, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.fraction);
        EXPECT_EQ(OpacityToAlpha(row.fraction), row.alpha);
    }
}

}  // namespace
}  // namespace vn::app
