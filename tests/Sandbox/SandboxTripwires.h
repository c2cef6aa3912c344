/*
 * Replaces the system interfaces that builtins call with objects that do nothing but count. Each
 * override first calls Trip on its shared base and then, if it has a result, returns a fixed
 * value, so no call gets through to the real system and a caller that does arrive still gets an
 * answer. A test creates the objects, installs them with the matching scoped overrides and runs
 * its script. It then reads each count through the common base, without needing to know which
 * interface was hit.
 */
#pragma once
// Stand-ins for the windows, the display, audio, the clipboard, the waits, sound output and screen
// capture that count every call: a dry run must make none, so a test that installs them expects each
// count to stay 0. Every call answers the type's empty value.
#include <atomic>
#include <chrono>
#include <optional>

#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Clipboard/ClipboardSystem.h"
#include "Builtins/Display/DisplaySystem.h"
#include "Builtins/Multimedia/AudioSystem.h"
#include "Builtins/Multimedia/SoundOutput.h"
#include "Builtins/Utility/StoppableWait.h"
#include "Builtins/Window/WindowSystem.h"

namespace vn::sandbox::test_support {

// The common part of every tripwire. Public inheritance lets a test gather pointers to different
// tripwires in one list and check them in a loop. The atomic member also makes the tripwires
// impossible to copy, so a count cannot be split between two objects.
struct TripwireCount {
    // Mutable because const overrides such as WaiterTripwire::Now count too, and atomic so that
    // calls from several threads are not lost. Nothing here resets it: in a test that runs many
    // scripts against one object, a single call keeps failing each later check, and the first
    // failure is the one that names the cause.
    mutable std::atomic<int> calls{0};
    void Trip() const { calls.fetch_add(1); }
};

// Opening, placing and emptying all report failure. The calls are counted whether or not an Open
// came before them, so the order in which a caller makes them does not matter here.
class ClipboardTripwire final : public scripting::IClipboardSystem, public TripwireCount {
public:
    // The comma operator runs Trip first, drops its void result and returns the value on the
    // right. The overrides below use the same form to count and answer in one expression.
    bool Open() override { return Trip(), false; }
    void Close() override { Trip(); }
    bool Empty() override { return Trip(), false; }
    bool Place(std::uint32_t, std::span<const std::uint8_t>) override { return Trip(), false; }
    // The caller's vector is left as it was passed in; the outcome returned is a value-initialised
    // one.
    scripting::ClipboardReadOutcome Read(std::uint32_t, scripting::ClipboardReadExtent, std::vector<std::uint8_t>&) override {
        Trip();
        return {};
    }
    // Answers 0 whatever format it is given, so a loop that goes on while it gets a nonzero format
    // ends at its first call.
    std::uint32_t NextFormat(std::uint32_t) override { return Trip(), 0; }
    bool IsFormatAvailable(std::uint32_t) override { return Trip(), false; }
    std::uint32_t SequenceNumber() override { return Trip(), 0; }
    std::uint32_t RegisterFormat(std::u16string_view) override { return Trip(), 0; }
};

// Counts looking at the time as well as waiting, so a wait whose deadline has already passed is
// noticed too.
class WaiterTripwire final : public scripting::IWaiter, public TripwireCount {
public:
    // The one answer that is not an empty value: the real time of the clock, so that a deadline
    // computed from it is a sensible one.
    Clock::time_point Now() const override { return Trip(), Clock::now(); }
    // Returns at once without looking at the deadline or the stop token. A script that reaches a
    // real wait therefore shows up as a count and does not hold up the test.
    void WaitUntil(Clock::time_point, const std::stop_token&) override { Trip(); }
};

// Reading a sound file is counted like playing one, so a builtin that just probes a path or reads
// its header is caught before any sound is asked for.
class SoundTripwire final : public scripting::ISoundOutput, public TripwireCount {
public:
    scripting::SoundFileKind Probe(std::u16string_view) override { return Trip(), scripting::SoundFileKind{}; }
    // An empty optional means no header at all, which differs from a header made of zero bytes.
    std::optional<std::array<std::uint8_t, scripting::kWaveHeaderSize>> ReadHeader(std::u16string_view) override {
        return Trip(), std::nullopt;
    }
    bool PlayFileAsync(std::u16string_view) override { return Trip(), false; }
    bool StopPlaying() override { return Trip(), false; }
    bool Beep(scripting::BeepType) override { return Trip(), false; }
};

// Covers the steps around a capture as well as the capture itself: hiding windows, saving,
// copying, loading and measuring. No bitmap is created by any of them.
class CaptureTripwire final : public scripting::ICaptureSystem, public TripwireCount {
public:
    bool HideOwnWindows() override { return Trip(), false; }
    scripting::CaptureBitmap CaptureScreenRegion(const input::ScreenRect&) override { return Trip(), nullptr; }
    bool SaveBitmap(scripting::CaptureBitmap, std::u16string_view, scripting::ImageFileFormat) override { return Trip(), false; }
    bool CopyToClipboard(scripting::CaptureBitmap) override { return Trip(), false; }
    // Counted although no bitmap was handed out, so clean-up code that runs after a failed capture
    // is noticed too.
    void DeleteBitmap(scripting::CaptureBitmap) override { Trip(); }
    scripting::CaptureBitmap LoadImageFile(std::u16string_view) override { return Trip(), nullptr; }
    std::optional<scripting::CaptureSize> BitmapSize(scripting::CaptureBitmap) override { return Trip(), std::nullopt; }
    std::optional<input::ScreenRect> WorkAreaUnderPointer() override { return Trip(), std::nullopt; }
};

// The interfaces' own type names, unqualified as they are declared.
namespace tripwire_types {
using namespace vn::scripting;

// Sits in a namespace of its own so that the using-directive above it, which the unqualified type
// names need, does not spread into test_support. The using-declarations at the end bring the class
// name back out. Answers are written as T{}, which gives false, 0, an empty container or an empty
// optional depending on the type.
class WindowSystemTripwire final : public IWindowSystem, public TripwireCount {
public:
    // Every handle is reported as not being a window, so code that checks its handle first is
    // likely to stop here; that one call is enough to fail the test.
    bool IsWindow(WindowHandle) override { return Trip(), bool{}; }
    std::uint32_t Style(WindowHandle) override { return Trip(), std::uint32_t{}; }
    std::uint32_t ExStyle(WindowHandle) override { return Trip(), std::uint32_t{}; }
    WindowHandle Parent(WindowHandle) override { return Trip(), WindowHandle{}; }
    WindowHandle AncestorParent(WindowHandle) override { return Trip(), WindowHandle{}; }
    WindowHandle Root(WindowHandle) override { return Trip(), WindowHandle{}; }
    WindowHandle Owner(WindowHandle) override { return Trip(), WindowHandle{}; }
    WindowHandle ShellWindow() override { return Trip(), WindowHandle{}; }
    WindowHandle DesktopWindow() override { return Trip(), WindowHandle{}; }
    WindowHandle ForegroundWindow() override { return Trip(), WindowHandle{}; }
    std::u16string ClassName(WindowHandle, std::size_t) override { return Trip(), std::u16string{}; }
    std::u16string Title(WindowHandle) override { return Trip(), std::u16string{}; }
    std::uint32_t ProcessIdOf(WindowHandle) override { return Trip(), std::uint32_t{}; }
    std::uint32_t CurrentProcessId() override { return Trip(), std::uint32_t{}; }
    std::u16string ProcessImagePath(std::uint32_t) override { return Trip(), std::u16string{}; }
    ProcessElevation ElevationOf(std::uint32_t) override { return Trip(), ProcessElevation{}; }
    bool IsVisible(WindowHandle) override { return Trip(), bool{}; }
    bool IsEnabled(WindowHandle) override { return Trip(), bool{}; }
    bool IsMinimized(WindowHandle) override { return Trip(), bool{}; }
    bool IsMaximized(WindowHandle) override { return Trip(), bool{}; }
    bool IsCloaked(WindowHandle) override { return Trip(), bool{}; }
    // The empty optional says that there is no alpha value, which is not the same as an alpha of
    // 0.
    std::optional<std::uint8_t> LayeredAlpha(WindowHandle) override { return Trip(), std::optional<std::uint8_t>{}; }
    std::optional<ScreenRect> WindowRect(WindowHandle) override { return Trip(), std::optional<ScreenRect>{}; }
    std::optional<ScreenRect> VisibleRect(WindowHandle) override { return Trip(), std::optional<ScreenRect>{}; }
    std::optional<ScreenRect> ClientRect(WindowHandle) override { return Trip(), std::optional<ScreenRect>{}; }
    std::optional<ScreenPoint> ScreenToClient(WindowHandle, ScreenPoint) override { return Trip(), std::optional<ScreenPoint>{}; }
    std::optional<ScreenRect> ClientRectOnScreen(WindowHandle) override { return Trip(), std::optional<ScreenRect>{}; }
    std::optional<app::ClientOrigin> ClientOrigin(WindowHandle) override { return Trip(), std::optional<app::ClientOrigin>{}; }
    std::uint32_t DpiOfWindow(WindowHandle) override { return Trip(), std::uint32_t{}; }
    int DpiAwarenessOf(WindowHandle) override { return Trip(), int{}; }
    // Hands back 0 as the previous context and changes nothing on the thread, so the matching
    // restore below has nothing to undo and just counts.
    std::uintptr_t EnterWindowDpiContext(WindowHandle) override { return Trip(), std::uintptr_t{}; }
    void RestoreThreadDpiContext(std::uintptr_t) override { Trip(); }
    input::MonitorHandle MonitorOfWindow(WindowHandle) override { return Trip(), input::MonitorHandle{}; }
    input::MonitorHandle MonitorOfRect(const ScreenRect&) override { return Trip(), input::MonitorHandle{}; }
    input::MonitorHandle MonitorOfPoint(ScreenPoint) override { return Trip(), input::MonitorHandle{}; }
    input::MonitorHandle PrimaryMonitor() override { return Trip(), input::MonitorHandle{}; }
    MonitorGeometry GeometryOf(input::MonitorHandle) override { return Trip(), MonitorGeometry{}; }
    std::vector<MonitorGeometry> Monitors() override { return Trip(), std::vector<MonitorGeometry>{}; }
    std::optional<MonitorGeometry> MonitorNamed(std::u16string_view, bool) override { return Trip(), std::optional<MonitorGeometry>{}; }
    WindowHandle TopChild(WindowHandle) override { return Trip(), WindowHandle{}; }
    WindowHandle NextSibling(WindowHandle) override { return Trip(), WindowHandle{}; }
    std::vector<WindowHandle> TopLevelWindows() override { return Trip(), std::vector<WindowHandle>{}; }
    std::vector<WindowHandle> Descendants(WindowHandle) override { return Trip(), std::vector<WindowHandle>{}; }
    WindowHandle WindowAtPoint(ScreenPoint) override { return Trip(), WindowHandle{}; }
    // Reports failure, and LastError below then answers 0, so the two together do not describe a
    // real error. A test should look at the count and not at the message a builtin makes of them.
    bool SetPosition(WindowHandle, ZOrderPlace, std::int32_t, std::int32_t, std::int32_t, std::int32_t, PositionFlag) override { return Trip(), bool{}; }
    std::uint32_t LastError() override { return Trip(), std::uint32_t{}; }
    void Show(WindowHandle, ShowCommand) override { Trip(); }
    void ShowAsync(WindowHandle, ShowCommand) override { Trip(); }
    bool SetForeground(WindowHandle) override { return Trip(), bool{}; }
    void Enable(WindowHandle, bool) override { Trip(); }
    StyleChange SetExStyle(WindowHandle, std::uint32_t) override { return Trip(), StyleChange{}; }
    bool SetLayeredAlpha(WindowHandle, std::uint8_t) override { return Trip(), bool{}; }
    void RedrawFrame(WindowHandle) override { Trip(); }
    bool PostClose(WindowHandle) override { return Trip(), bool{}; }
    bool Answers(WindowHandle) override { return Trip(), bool{}; }
    bool SendSetText(WindowHandle, std::u16string_view) override { return Trip(), bool{}; }
    std::optional<std::int64_t> SendGetTextLength(WindowHandle) override { return Trip(), std::optional<std::int64_t>{}; }
    // The caller's buffer is not written to. The empty result says that no length is known, not
    // that the text is empty.
    std::optional<std::int64_t> SendGetText(WindowHandle, std::span<char16_t>) override { return Trip(), std::optional<std::int64_t>{}; }
    std::optional<ScreenPoint> CursorPosition() override { return Trip(), std::optional<ScreenPoint>{}; }
    void SetCursorPosition(ScreenPoint) override { Trip(); }
    bool SetProperty(WindowHandle, std::u16string_view, std::uintptr_t) override { return Trip(), bool{}; }
    std::uintptr_t GetProperty(WindowHandle, std::u16string_view) override { return Trip(), std::uintptr_t{}; }
    std::uintptr_t RemoveProperty(WindowHandle, std::u16string_view) override { return Trip(), std::uintptr_t{}; }
    std::vector<EnumeratedWindowProperty> Properties(WindowHandle) override { return Trip(), std::vector<EnumeratedWindowProperty>{}; }
    // Compares two texts and takes no window, yet it belongs to the interface and counts like the
    // rest. A simulated builtin that compares titles through it would therefore trip the wire.
    bool ContainsIgnoringCase(std::u16string_view, std::u16string_view) override { return Trip(), bool{}; }
};

// Counts reads of pixels and monitors as well as brightness changes, so a query that slips through
// to the real display is caught even though it alters nothing.
class DisplaySystemTripwire final : public IDisplaySystem, public TripwireCount {
public:
    std::optional<std::uint32_t> PixelAt(input::ScreenPoint) override { return Trip(), std::optional<std::uint32_t>{}; }
    input::MonitorHandle MonitorOfPoint(input::ScreenPoint) override { return Trip(), input::MonitorHandle{}; }
    app::MonitorGeometry GeometryOf(input::MonitorHandle) override { return Trip(), app::MonitorGeometry{}; }
    std::vector<app::MonitorGeometry> Monitors() override { return Trip(), std::vector<app::MonitorGeometry>{}; }
    std::vector<app::DisplayPathNames> DisplayPaths() override { return Trip(), std::vector<app::DisplayPathNames>{}; }
    std::u16string GdiDeviceName(input::MonitorHandle) override { return Trip(), std::u16string{}; }
    bool LoadMonitorConfigurationApi() override { return Trip(), bool{}; }
    // Returns no handles, so there is nothing for the caller to release. The closing call below is
    // counted all the same and leaves the vector it is given unchanged.
    std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle) override { return Trip(), std::vector<PhysicalMonitorHandle>{}; }
    void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>&) override { Trip(); }
    std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle) override { return Trip(), std::optional<RawBrightness>{}; }
    bool WriteBrightness(PhysicalMonitorHandle, std::uint32_t) override { return Trip(), bool{}; }
    // The pointer is null, so code that goes on must test it before use.
    std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() override { return Trip(), std::unique_ptr<IWmiBrightnessSession>{}; }
};

class AudioSystemTripwire final : public IAudioSystem, public TripwireCount {
public:
    std::unique_ptr<IComApartment> EnterApartment() override { return Trip(), std::unique_ptr<IComApartment>{}; }
    // The output pointer keeps whatever the caller put in it, so the result returned says nothing
    // about whether an enumerator exists.
    HResult CreateDeviceEnumerator(std::unique_ptr<IAudioDeviceEnumerator>&) override { return Trip(), HResult{}; }
    std::u16string ProcessImagePath(std::uint32_t) override { return Trip(), std::u16string{}; }
};

}  // namespace tripwire_types

using tripwire_types::AudioSystemTripwire;
using tripwire_types::DisplaySystemTripwire;
using tripwire_types::WindowSystemTripwire;

}  // namespace vn::sandbox::test_support
