// The preview window's frame and its wheel zoom around the pointer.
#include <gtest/gtest.h>

#include <limits>

#include "Builtins/Capture/CapturePreviewGeometry.h"

namespace vn::scripting {
namespace {

TEST(CapturePreviewGeometry, TheFrameSitsFourPixelsOutside) {
    EXPECT_EQ(PreviewWindowFor(-5, 0, 10, 10), (PreviewWindowPlace{-9, -4, 18, 18}));
    constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(PreviewWindowFor(kMax32, 0, kMax32, 1).width, kMax32 + 8);
}

TEST(CapturePreviewGeometry, ThreeNotchesGive1331AndTheLimitsHold) {
    const input::ScreenRect window{96, 96, 96 + 108, 96 + 58};  // a 100 x 50 picture at (100, 100)
    double zoom = 1.0;
    std::int64_t width = 100, height = 50;
    input::ScreenRect rect = window;
    for (int notch = 0; notch < 3; ++notch) {
        const auto step = ZoomPreview(zoom, 120, 100, 50, width, height, rect, {100, 100});
        ASSERT_TRUE(step);
        zoom = step->zoom;
        width = step->shownWidth;
        height = step->shownHeight;
        rect = {static_cast<std::int32_t>(step->window.left), static_cast<std::int32_t>(step->window.top),
                static_cast<std::int32_t>(step->window.left + step->window.width),
                static_cast<std::int32_t>(step->window.top + step->window.height)};
        // The picture's top-left corner was under the pointer and stays there.
        EXPECT_EQ(step->window.left, 96);
        EXPECT_EQ(step->window.top, 96);
    }
    EXPECT_NEAR(zoom, 1.331, 1e-12);
    EXPECT_EQ(width, 133);  // round(100 x 1.331)
    EXPECT_EQ(height, 67);  // round(50 x 1.331): 66.55 rounds half away from zero

    EXPECT_FALSE(ZoomPreview(10.0, 120, 100, 50, 1000, 500, window, {0, 0}));
    EXPECT_FALSE(ZoomPreview(0.1, -120, 100, 50, 10, 5, window, {0, 0}));
    const auto capped = ZoomPreview(9.5, 240, 100, 50, 950, 475, {0, 0, 958, 483}, {0, 0});
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->zoom, 10.0);
    const auto tiny = ZoomPreview(0.11, -1200, 3, 3, 1, 1, {0, 0, 9, 9}, {4, 4});
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->shownWidth, 1);  // never below one pixel
}

TEST(CapturePreviewGeometry, ThePointUnderThePointerStaysUnderIt) {
    // Pointer at the middle of a 200 x 100 picture whose window starts at (0, 0): one notch out.
    const auto step = ZoomPreview(1.0, -120, 200, 100, 200, 100, {0, 0, 208, 108}, {104, 54});
    ASSERT_TRUE(step);
    EXPECT_EQ(step->shownWidth, 182);  // round(200 / 1.1)
    EXPECT_EQ(step->shownHeight, 91);
    EXPECT_EQ(step->window, (PreviewWindowPlace{104 - 91 - 4, 54 - 46 - 4, 190, 99}));
}

}  // namespace
}  // namespace vn::scripting
