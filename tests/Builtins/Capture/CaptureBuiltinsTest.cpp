// The Capture builtins on a recording capture system and preview host; the rectangle and centring
// arithmetic; and the wait for the program's own overlays on a host with a clock of its own.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "Builtins/Capture/CaptureGeometry.h"
#include "Builtins/Capture/CapturePreviewHost.h"
#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Capture/OwnWindowsForCapture.h"
#include "Builtins/String/BuiltinCallSupport.h"
#include "Support/CapturedLines.h"

namespace vn::scripting {
namespace {

using namespace testing;
// Held in 64 bits so that the rows can state sums and sizes beyond the 32-bit range without
// overflowing themselves.
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();

TEST(CaptureGeometry, RectanglesStayInsideThe32BitRangeAndTheSizeLimit) {
    // A position and a size become left, top, right and bottom: 10, 20 with 30 x 40 gives 10, 20,
    // 40, 60. No rectangle results from a zero or negative side, from an edge past the 32-bit
    // maximum, or from too many pixels: 8192 x 8192 (67,108,864) passes and one more row does not.
    // In the row with bit 32 set, x keeps 5 and the width keeps 2, so the right edge is 7.
    const struct {
        std::int64_t x, y, width, height;
        std::optional<input::ScreenRect> rect;
    } kCases[] = {
        {10, 20, 30, 40, input::ScreenRect{10, 20, 40, 60}},
        {-9, -4, 1, 1, input::ScreenRect{-9, -4, -8, -3}},
        {0, 0, 0, 5, std::nullopt},
        {0, 0, 5, -1, std::nullopt},
        {0, 0, 8192, 8192, input::ScreenRect{0, 0, 8192, 8192}},
        {0, 0, 8192, 8193, std::nullopt},
        {kMax32 - 10, 0, 10, 1, input::ScreenRect{static_cast<std::int32_t>(kMax32 - 10), 0, static_cast<std::int32_t>(kMax32), 1}},
        {kMax32 - 10, 0, 11, 1, std::nullopt},  // the right edge would wrap in 32 bits
        {0, kMax32, 1, 1, std::nullopt},
        {kMin32, kMin32, 1, 1, input::ScreenRect{static_cast<std::int32_t>(kMin32), static_cast<std::int32_t>(kMin32),
                                                 static_cast<std::int32_t>(kMin32 + 1), static_cast<std::int32_t>(kMin32 + 1)}},
        {(std::int64_t{1} << 32) + 5, 0, (std::int64_t{1} << 32) + 2, 1, input::ScreenRect{5, 0, 7, 1}},  // low 32 bits
        {0, 0, kMax32, kMax32, std::nullopt},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.width) + "x" + std::to_string(row.height));
        EXPECT_EQ(CaptureRectangle(row.x, row.y, row.width, row.height), row.rect);
    }
}

TEST(CaptureGeometry, PicturesAreCentredOnTheWorkAreaAndNeverAboveItsCorner) {
    const input::ScreenRect work{0, 0, 1280, 760};
    // (1280 - 100) / 2 is 590, and (760 - 61) / 2 is 349.5, cut to 349.
    EXPECT_EQ(CenteredPicturePosition(work, 100, 61), (input::ScreenPoint{590, 349}));
    // Centring would give negative offsets here, so the position is held at the work area's
    // corner.
    EXPECT_EQ(CenteredPicturePosition(work, 5000, 9000), (input::ScreenPoint{0, 0}));
    // The area is 1920 x 1040 and starts at -1920, -7: the offsets 909 and 470 lead to -1011 and
    // 463. Halving the offset and not the sum of the edges keeps the rounding the same left of the
    // origin.
    EXPECT_EQ(CenteredPicturePosition({-1920, -7, 0, 1033}, 101, 100), (input::ScreenPoint{-1011, 463}));
    // This area is 4,294,967,295 wide, too much for 32 bits, so the arithmetic has to be wider:
    // half of 4,294,967,294 added to the minimum is -1.
    EXPECT_EQ(CenteredPicturePosition({static_cast<std::int32_t>(kMin32), 0, static_cast<std::int32_t>(kMax32), 10}, 1, 1),
              (input::ScreenPoint{-1, 4}));
}

// A host whose clock moves only when Sleep is called. Waits therefore cost no real time, and the
// elapsed time can be compared exactly.
class OverlayHost final : public ICaptureOverlayHost {
public:
    // No value stands for no answer from a plugin, which does not count as a failure; false makes
    // the whole call report failure.
    std::optional<bool> pluginAnswer;
    int trailFramesLeft = 0;  // -1: drawn throughout
    bool hintVisible = false;
    std::chrono::steady_clock::time_point now{};
    // The negative start value shows whether the plugin was asked at all.
    std::chrono::milliseconds asked{-1};
    int hideRequests = 0, flushes = 0;

    std::optional<bool> WaitForPresentationSync(std::chrono::milliseconds left) override {
        asked = left;
        return pluginAnswer;
    }
    void HideShownHint() override {
        ++hideRequests;
        hintVisible = false;
    }
    bool HintWindowVisible() override { return hintVisible; }
    // A negative count answers true and is left alone. Otherwise each query uses up one frame, so
    // a count of 7 gives seven true answers and then a false one.
    bool TrailBeingDrawn() override { return trailFramesLeft < 0 || trailFramesLeft-- > 0; }
    std::chrono::steady_clock::time_point Now() override { return now; }
    void Sleep(std::chrono::milliseconds d) override { now += d; }
    void FlushComposition() override { ++flushes; }
};

TEST(HideOwnWindowsForCapture, WaitsForTheTrailUntilTheDeadline) {
    using std::chrono::milliseconds;
    OverlayHost idle;
    EXPECT_TRUE(HideOwnWindowsForCapture(idle));
    // With nothing on screen the clock must not move: there is no sleep before the first check.
    EXPECT_EQ(idle.now, std::chrono::steady_clock::time_point{});
    EXPECT_EQ(idle.flushes, 1);
    // The plugin is offered the full 250 ms.
    EXPECT_EQ(idle.asked, milliseconds(250));

    OverlayHost fading;
    fading.trailFramesLeft = 7;
    fading.hintVisible = true;
    EXPECT_TRUE(HideOwnWindowsForCapture(fading));
    // Seven true answers at one millisecond of sleep each. The hint adds nothing because
    // HideShownHint has already cleared it.
    EXPECT_EQ(fading.now - std::chrono::steady_clock::time_point{}, milliseconds(7));

    OverlayHost stuck;
    stuck.trailFramesLeft = -1;
    // A trail that stays ends the wait at the deadline with false, but the composition is still
    // flushed once.
    EXPECT_FALSE(HideOwnWindowsForCapture(stuck));
    EXPECT_EQ(stuck.now - std::chrono::steady_clock::time_point{}, milliseconds(250));
    EXPECT_EQ(stuck.flushes, 1);

    OverlayHost refusingPlugin;
    refusingPlugin.pluginAnswer = false;
    EXPECT_FALSE(HideOwnWindowsForCapture(refusingPlugin));
    // The plugin's refusal does not skip hiding the hint.
    EXPECT_EQ(refusingPlugin.hideRequests, 1);
}

// Stands in for the screen, files and clipboard. It hands out counter values as bitmap handles and
// keeps those not yet released in live. Each capture or load adds one; DeleteBitmap, or a preview
// that takes the picture over, removes it. A test that ends with live empty has shown that the
// builtins leaked nothing, on their failure paths too.
class RecordingCapture final : public ICaptureSystem {
public:
    // Each flag makes one operation fail while the others go on working, so a test can reach one
    // failure path at a time.
    bool captures = true, saves = true, copies = true, loads = true, sizes = true;
    std::optional<input::ScreenRect> workArea = input::ScreenRect{0, 0, 1280, 760};
    CaptureSize loadedSize{100, 61};
    std::vector<input::ScreenRect> captured;
    std::vector<std::u16string> loaded;
    std::vector<std::pair<std::u16string, ImageFileFormat>> saved;
    int hides = 0, clipboardCopies = 0;
    std::set<std::uintptr_t> live;
    // Starts at 1 because 0 would become the null handle, which means failure.
    std::uintptr_t next = 1;

    bool HideOwnWindows() override {
        ++hides;
        return false;  // the answer does not stop a capture
    }
    CaptureBitmap CaptureScreenRegion(const input::ScreenRect& rect) override {
        // Recorded before the failure check, so that failed attempts count as well and a test can
        // tell them from captures not tried.
        captured.push_back(rect);
        if (!captures) return nullptr;
        live.insert(next);
        return reinterpret_cast<CaptureBitmap>(next++);
    }
    bool SaveBitmap(CaptureBitmap bitmap, std::u16string_view path, ImageFileFormat format) override {
        EXPECT_TRUE(live.count(reinterpret_cast<std::uintptr_t>(bitmap)));
        if (!saves) return false;
        // Reached by successful saves alone, unlike the list of captures.
        saved.emplace_back(path, format);
        return true;
    }
    bool CopyToClipboard(CaptureBitmap bitmap) override {
        EXPECT_TRUE(live.count(reinterpret_cast<std::uintptr_t>(bitmap)));
        clipboardCopies += copies ? 1 : 0;
        return copies;
    }
    void DeleteBitmap(CaptureBitmap bitmap) override {
        // erase returns 1 for a live handle only, so deleting a bitmap twice, or after a preview
        // has taken it, fails the test.
        EXPECT_EQ(live.erase(reinterpret_cast<std::uintptr_t>(bitmap)), 1u);
    }
    CaptureBitmap LoadImageFile(std::u16string_view path) override {
        loaded.emplace_back(path);
        if (!loads) return nullptr;
        live.insert(next);
        return reinterpret_cast<CaptureBitmap>(next++);
    }
    std::optional<CaptureSize> BitmapSize(CaptureBitmap bitmap) override {
        EXPECT_TRUE(live.count(reinterpret_cast<std::uintptr_t>(bitmap)));
        return sizes ? std::optional<CaptureSize>(loadedSize) : std::nullopt;
    }
    std::optional<input::ScreenRect> WorkAreaUnderPointer() override { return workArea; }
};

// Takes the pictures it opens over from the capture system, as a preview does.
class RecordingPreviews final : public ICapturePreviewHost {
public:
    // Registers itself as the preview host for its own lifetime. It must be declared after the
    // capture system it refers to, so that it is destroyed first.
    explicit RecordingPreviews(RecordingCapture& capture) : capture_(capture) { SetCapturePreviewHost(this); }
    ~RecordingPreviews() override { SetCapturePreviewHost(nullptr); }
    bool OpenPreview(CaptureBitmap bitmap, std::int32_t x, std::int32_t y) override {
        EXPECT_TRUE(capture_.live.count(reinterpret_cast<std::uintptr_t>(bitmap)));
        // Ownership moves only on success. After a refusal the bitmap stays live and the builtin
        // has to delete it.
        if (!opens) return false;
        capture_.live.erase(reinterpret_cast<std::uintptr_t>(bitmap));
        opened.push_back(input::ScreenPoint{x, y});
        return true;
    }

    bool opens = true;
    std::vector<input::ScreenPoint> opened;

private:
    RecordingCapture& capture_;
};

TEST(CaptureBuiltins, SaveChecksTheNameFirstAndLogsWhatFailed) {
    RecordingCapture capture;
    ScopedCaptureSystemOverride scope(capture);
    vn::testing::CapturedLines lines;
    const std::string badName = ErrorText(base::StringId::ImageFileNameExtensionInvalid);
    // The name and the size are both bad; the name error must win, which fixes the order of the
    // checks.
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"a.gif"), I(0), I(0), I(0), I(0)}).error, badName);
    // A good name with an empty region gives a plain false: no windows are hidden and nothing is
    // logged.
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"a.png"), I(0), I(0), I(0), I(5)}).value, B(false));
    EXPECT_EQ(capture.hides, 0);
    EXPECT_TRUE(lines.System().empty());

    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"C:\\shot.PNG"), I(-9), I(-4), I(30), I(20)}).value, B(true));
    // The text after the last dot decides the format, without regard to case.
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"a.b.JpEg"), I(0), I(0), I(1), I(1)}).value, B(true));
    ASSERT_EQ(capture.saved.size(), 2u);
    EXPECT_EQ(capture.saved[0], std::make_pair(std::u16string(u"C:\\shot.PNG"), ImageFileFormat::Png));
    EXPECT_EQ(capture.saved[1].second, ImageFileFormat::Jpeg);
    // The right edge is -9 + 30 = 21 and the bottom is -4 + 20 = 16.
    EXPECT_EQ(capture.captured[0], (input::ScreenRect{-9, -4, 21, 16}));

    capture.saves = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"x.bmp"), I(0), I(0), I(2), I(2)}).value, B(false));
    // saves is still false, but the capture fails first, so the log names the capture and not the
    // file.
    capture.captures = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"y.bmp"), I(0), I(0), I(2), I(2)}).value, B(false));
    // Too large and past the 32-bit edge: no capture is even tried, and it is reported like a failed one.
    EXPECT_EQ(CallBuiltin(Bi_CaptureSaveRegion, {T(u"z.bmp"), I(kMax32), I(0), I(2), I(2)}).value, B(false));
    // Two saved pictures, x.bmp and y.bmp make four attempts; z.bmp adds none.
    EXPECT_EQ(capture.captured.size(), 4u);
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"CaptureSaveRegion: could not save image file: x.bmp",
                                  u"CaptureSaveRegion: could not capture the requested screen region",
                                  u"CaptureSaveRegion: could not capture the requested screen region",
                              }));
    // Covers the picture for x.bmp, which was captured but could not be saved.
    EXPECT_TRUE(capture.live.empty());
}

TEST(CaptureBuiltins, CopyPutsTheCaptureOnTheClipboardAndDeletesIt) {
    RecordingCapture capture;
    ScopedCaptureSystemOverride scope(capture);
    vn::testing::CapturedLines lines;
    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(0), I(0), I(-1), I(5)}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(1), I(2), I(3), I(4)}).value, B(true));
    capture.copies = false;
    // A clipboard refusal returns false without a log line; a failed capture, further down, does
    // write one.
    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(1), I(2), I(3), I(4)}).value, B(false));
    EXPECT_TRUE(lines.System().empty());
    capture.captures = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(1), I(2), I(3), I(4)}).value, B(false));
    EXPECT_EQ(lines.System(),
              (std::vector<std::u16string>{u"CaptureCopyRegionToClipboard: could not capture the requested screen region"}));
    // A wrong argument type is an error of the call, not a false result.
    EXPECT_EQ(CallBuiltin(Bi_CaptureCopyRegionToClipboard, {I(1), I(2), T(u"3"), I(4)}).error,
              "argument 3 has the wrong type");
    EXPECT_EQ(capture.clipboardCopies, 1);
    // The clipboard call takes no ownership, so the bitmap must be deleted after a successful copy
    // as well as after a refused one.
    EXPECT_TRUE(capture.live.empty());
}

TEST(CaptureBuiltins, ShowRegionPutsThePreviewOverTheCapturedArea) {
    RecordingCapture capture;
    ScopedCaptureSystemOverride scope(capture);
    vn::testing::CapturedLines lines;
    {
        // No shell: nothing can show the picture.
        EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(0), I(0), I(4), I(4)}).value, B(false));
        EXPECT_TRUE(capture.live.empty());
    }
    // Created only now, because the call above needs to run with no preview host registered.
    RecordingPreviews previews(capture);
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(-5), I(0), I(10), I(10)}).value, B(true));
    EXPECT_EQ(capture.captured.back(), (input::ScreenRect{-5, 0, 5, 10}));
    // x keeps its low 32 bits, 7, and the preview must open at that same value.
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I((std::int64_t{1} << 32) + 7), I(-3), I(1), I(1)}).value, B(true));
    EXPECT_EQ(previews.opened, (std::vector<input::ScreenPoint>{{-5, 0}, {7, -3}}));

    const std::size_t captures = capture.captured.size();
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(0), I(0), I(0), I(10)}).value, B(false));
    // An empty region is refused before the capture system is asked.
    EXPECT_EQ(capture.captured.size(), captures);
    capture.captures = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(0), I(0), I(3), I(3)}).value, B(false));
    capture.captures = true;
    previews.opens = false;  // shut down, or too many open
    // The capture succeeds but the preview does not take it, so the picture still belongs to the
    // builtin, which must release it.
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(0), I(0), I(3), I(3)}).value, B(false));
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowRegion, {I(0), I(0), I(3)}).error, "argument count: expected 4, got 3");
    // None of this builtin's failures is logged, unlike those of saving.
    EXPECT_TRUE(lines.System().empty());
    EXPECT_TRUE(capture.live.empty());
}

TEST(CaptureBuiltins, ShowImageCentresTheFileOnTheWorkAreaOrSaysItCouldNotLoadIt) {
    RecordingCapture capture;
    ScopedCaptureSystemOverride scope(capture);
    RecordingPreviews previews(capture);
    vn::testing::CapturedLines lines;
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"a.gif")}).error,
              ErrorText(base::StringId::ImageFileNameExtensionInvalid));
    // The extension is checked before the file is touched.
    EXPECT_TRUE(capture.loaded.empty());

    // The default 100 x 61 picture on the 1280 x 760 work area is placed at 590, 349.
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"C:\\pictures\\cat.JPEG")}).value, B(true));
    capture.loadedSize = {5000, 9000};  // larger than the work area: its top-left corner
    capture.workArea = input::ScreenRect{-1920, 40, 0, 1080};
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"big.png")}).value, B(true));
    // Without a work area the preview still opens, at 0, 0.
    capture.workArea.reset();  // the monitor cannot be read
    capture.loadedSize = {10, 10};
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"small.bmp")}).value, B(true));
    EXPECT_EQ(previews.opened, (std::vector<input::ScreenPoint>{{590, 349}, {-1920, 40}, {0, 0}}));
    EXPECT_EQ(capture.loaded.front(), u"C:\\pictures\\cat.JPEG");
    EXPECT_TRUE(lines.System().empty());

    capture.loads = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"corrupt.png")}).value, B(false));
    capture.loads = true;
    capture.sizes = false;
    // The file did load here, so its bitmap has to be deleted although the message says it could
    // not be loaded.
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"sizeless.png")}).value, B(false));
    capture.sizes = true;
    previews.opens = false;
    EXPECT_EQ(CallBuiltin(Bi_CaptureShowImage, {T(u"unshown.png")}).value, B(false));
    // A failed load, an unreadable size and a refused preview give the same message and differ in
    // the file name alone.
    EXPECT_EQ(lines.System(), (std::vector<std::u16string>{
                                  u"CaptureShowImage: could not load image file: corrupt.png",
                                  u"CaptureShowImage: could not load image file: sizeless.png",
                                  u"CaptureShowImage: could not load image file: unshown.png",
                              }));
    EXPECT_TRUE(capture.live.empty());
}

}  // namespace
}  // namespace vn::scripting
