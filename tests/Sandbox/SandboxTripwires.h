#pragma once
// Stand-ins for the clipboard, the waits, sound output and screen capture that count every call: a dry
// run must make none, so a test that installs them expects each count to stay 0.
#include <atomic>
#include <chrono>
#include <optional>

#include "Builtins/Capture/CaptureSystem.h"
#include "Builtins/Clipboard/ClipboardSystem.h"
#include "Builtins/Multimedia/SoundOutput.h"
#include "Builtins/Utility/StoppableWait.h"

namespace vn::sandbox::test_support {

struct TripwireCount {
    mutable std::atomic<int> calls{0};
    void Trip() const { calls.fetch_add(1); }
};

class ClipboardTripwire final : public scripting::IClipboardSystem, public TripwireCount {
public:
    bool Open() override { return Trip(), false; }
    void Close() override { Trip(); }
    bool Empty() override { return Trip(), false; }
    bool Place(std::uint32_t, std::span<const std::uint8_t>) override { return Trip(), false; }
    scripting::ClipboardReadOutcome Read(std::uint32_t, scripting::ClipboardReadExtent, std::vector<std::uint8_t>&) override {
        Trip();
        return {};
    }
    std::uint32_t NextFormat(std::uint32_t) override { return Trip(), 0; }
    bool IsFormatAvailable(std::uint32_t) override { return Trip(), false; }
    std::uint32_t SequenceNumber() override { return Trip(), 0; }
    std::uint32_t RegisterFormat(std::u16string_view) override { return Trip(), 0; }
};

class WaiterTripwire final : public scripting::IWaiter, public TripwireCount {
public:
    Clock::time_point Now() const override { return Trip(), Clock::now(); }
    void WaitUntil(Clock::time_point, const std::stop_token&) override { Trip(); }
};

class SoundTripwire final : public scripting::ISoundOutput, public TripwireCount {
public:
    scripting::SoundFileKind Probe(std::u16string_view) override { return Trip(), scripting::SoundFileKind{}; }
    std::optional<std::array<std::uint8_t, scripting::kWaveHeaderSize>> ReadHeader(std::u16string_view) override {
        return Trip(), std::nullopt;
    }
    bool PlayFileAsync(std::u16string_view) override { return Trip(), false; }
    bool StopPlaying() override { return Trip(), false; }
    bool Beep(scripting::BeepType) override { return Trip(), false; }
};

class CaptureTripwire final : public scripting::ICaptureSystem, public TripwireCount {
public:
    bool HideOwnWindows() override { return Trip(), false; }
    scripting::CaptureBitmap CaptureScreenRegion(const input::ScreenRect&) override { return Trip(), nullptr; }
    bool SaveBitmap(scripting::CaptureBitmap, std::u16string_view, scripting::ImageFileFormat) override { return Trip(), false; }
    bool CopyToClipboard(scripting::CaptureBitmap) override { return Trip(), false; }
    void DeleteBitmap(scripting::CaptureBitmap) override { Trip(); }
    scripting::CaptureBitmap LoadImageFile(std::u16string_view) override { return Trip(), nullptr; }
    std::optional<scripting::CaptureSize> BitmapSize(scripting::CaptureBitmap) override { return Trip(), std::nullopt; }
    std::optional<input::ScreenRect> WorkAreaUnderPointer() override { return Trip(), std::nullopt; }
};

}  // namespace vn::sandbox::test_support
