/*
 * Drives the trail renderer with a recording surface in place of a window, and checks what it
 * draws, erases and releases. Strokes begin, gain segments and end through the renderer, and each
 * resulting call lands as text in a log that the test reads. Segments go in as screen coordinates
 * and are logged in client coordinates.
 */
#include "Presentation/Trail/GdiTraceRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vn::app {
namespace {

// Records the drawing calls; the client area starts at screen (100, 50).
struct SurfaceLog {
    std::vector<std::string> calls;
    int begun = 0;
    int released = 0;
    // What Begin() answers; false plays a surface that has no window to draw on.
    bool window = true;
};

class FakeSurface final : public ITraceSurface {
public:
    explicit FakeSurface(SurfaceLog& log) : log_(log) {}
    bool Begin() override {
        ++log_.begun;
        return log_.window;
    }
    void CreatePens(std::uint32_t rgb, std::int32_t width) override {
        log_.calls.push_back("pens " + std::to_string(rgb) + " " + std::to_string(width));
    }
    // Lines carry no pen of their own, so the last selection decides whether a line is logged as
    // drawn or erased.
    void Select(Pen pen) override { pen_ = pen; }
    input::ScreenPoint ToClient(input::ScreenPoint p) override { return {p.x - 100, p.y - 50}; }
    void DrawLine(input::ScreenPoint a, input::ScreenPoint b) override {
        log_.calls.push_back(std::string(pen_ == Pen::Trail ? "draw " : "erase ") + std::to_string(a.x) + "," +
                             std::to_string(a.y) + "-" + std::to_string(b.x) + "," + std::to_string(b.y));
    }
    void Release() override { ++log_.released; }
    void Hide() override { log_.calls.push_back("hide"); }

private:
    // Held by reference, so the log must outlive the renderer that owns this surface.
    SurfaceLog& log_;
    Pen pen_ = Pen::Trail;
};

GdiTraceRenderer MakeRenderer(SurfaceLog& log, std::int32_t limit) {
    return GdiTraceRenderer(std::make_unique<FakeSurface>(log), limit);
}

// Keeps the order of the calls, so the first entry is the segment erased first.
std::vector<std::string> Erased(const SurfaceLog& log) {
    std::vector<std::string> erased;
    for (const auto& call : log.calls)
        if (call.rfind("erase", 0) == 0) erased.push_back(call);
    return erased;
}

TEST(GdiTraceRenderer, TrimsTheOldestSegmentsBeyondTheLimit) {
    // With a limit of 100, the fourth segment of 30 brings the length to 120, and dropping the
    // oldest leaves 90. With 30, 30 and 150 both short ones go, yet 150 stays over the limit
    // because the newest segment is never trimmed.
    const struct {
        const char* name;
        std::int32_t limit;
        std::vector<int> segmentLengths;  // along x from screen x 100
        double expectedLength;
        std::size_t expectedErased;
    } kRows[] = {
        {"100 px, four of 30: the oldest goes, 90 stay", 100, {30, 30, 30, 30}, 90, 1},
        {"no limit keeps everything", 0, {30, 30, 30, 30}, 120, 0},
        {"a negative limit is no limit", -5, {300, 300}, 600, 0},
        {"the newest stays even when alone too long", 100, {30, 30, 150}, 150, 2},
        {"exactly at the limit: nothing erased", 90, {30, 30, 30}, 90, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        SurfaceLog log;
        auto renderer = MakeRenderer(log, row.limit);
        renderer.BeginTrail(1, 1, {100, 50}, 0x80FF0000, 3, 0);
        int x = 100;
        for (const int length : row.segmentLengths) {
            // Each segment starts where the previous one ended. The first runs from screen (100,
            // 50) to (130, 50), which is 0,0-30,0 in the log.
            renderer.AddSegment({x, 50}, {x + length, 50});
            x += length;
        }
        EXPECT_DOUBLE_EQ(renderer.DrawnLength(), row.expectedLength);
        EXPECT_EQ(Erased(log).size(), row.expectedErased);
        if (row.expectedErased > 0) {
            EXPECT_EQ(Erased(log).front(), "erase 0,0-30,0") << "the oldest first, in client coordinates";
        }
    }
}

TEST(GdiTraceRenderer, PensWidthColourAndLifecycle) {
    SurfaceLog log;
    {
        auto renderer = MakeRenderer(log, 0);
        renderer.AddSegment({0, 0}, {5, 5});  // before any stroke: nothing
        EXPECT_TRUE(log.calls.empty());
        renderer.BeginTrail(1, 1, {0, 0}, 0x12ABCDEF, 0, 0);
        EXPECT_EQ(log.calls.back(), "pens " + std::to_string(0xABCDEF) + " 1") << "alpha ignored, width at least 1";
        // Begins while stroke 1 is still open, so its resources have to be released here and not
        // only in EndTrail.
        renderer.BeginTrail(2, 1, {0, 0}, 0xFF000000, -4, 0);
        EXPECT_EQ(log.released, 1) << "a second BeginTrail releases the first stroke's context and pens";
        renderer.AddSegment({100, 50}, {110, 50});
        // The flag is reached through a free function, not through the renderer, so it has to be
        // cleared when a stroke ends.
        EXPECT_TRUE(BuiltInTrailActive().load());
        renderer.ClearTrail();
        // Clearing draws the same line again with the erasing pen, so the coordinates match those
        // of the segment.
        EXPECT_EQ(log.calls.back(), "erase 0,0-10,0");
        EXPECT_EQ(renderer.VisibleSegments(), 0u);
        renderer.EndTrail(false);
        EXPECT_EQ(log.calls.back(), "hide");
        EXPECT_FALSE(BuiltInTrailActive().load());
        const std::size_t before = log.calls.size();
        renderer.AddSegment({100, 50}, {120, 50});
        EXPECT_EQ(log.calls.size(), before) << "after EndTrail nothing is drawn or stored";
        EXPECT_EQ(renderer.VisibleSegments(), 0u);
    }
    SurfaceLog noWindow;
    noWindow.window = false;
    auto renderer = MakeRenderer(noWindow, 0);
    // When Begin() fails, the stroke must not start at all: no pens are created, the segment is
    // dropped and the active flag stays false.
    renderer.BeginTrail(1, 1, {0, 0}, 0, 1, 0);
    renderer.AddSegment({0, 0}, {5, 5});
    EXPECT_TRUE(noWindow.calls.empty());
    EXPECT_FALSE(BuiltInTrailActive().load());
}

}  // namespace
}  // namespace vn::app
