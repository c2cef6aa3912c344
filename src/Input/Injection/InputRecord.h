#pragma once
// A portable mirror of the system's INPUT record, so that the builders and every sender of input are
// written once for both builds. Field names follow the system's so that code reads the same as Win32
// code; the Windows sink copies each record into a real INPUT (the layouts are not assumed to match).
// Both parts are always present; `type` says which one is sent.
#include <cstdint>

namespace vn::input {

enum class InputRecordType : std::uint32_t { Mouse = 0, Keyboard = 1 };  // INPUT_MOUSE, INPUT_KEYBOARD

struct MouseInputPart {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t mouseData = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t time = 0;
    std::uint64_t dwExtraInfo = 0;

    bool operator==(const MouseInputPart&) const = default;
};

struct KeyboardInputPart {
    std::uint16_t wVk = 0;
    std::uint16_t wScan = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t time = 0;
    std::uint64_t dwExtraInfo = 0;

    bool operator==(const KeyboardInputPart&) const = default;
};

struct InputRecord {
    InputRecordType type = InputRecordType::Keyboard;
    MouseInputPart mi;
    KeyboardInputPart ki;

    bool operator==(const InputRecord&) const = default;
};

// The flag values of the system's headers (the Windows sink checks them at compile time).
inline constexpr std::uint32_t kMouseEventMove = 0x0001;
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseEventRightDown = 0x0008;
inline constexpr std::uint32_t kMouseEventRightUp = 0x0010;
inline constexpr std::uint32_t kMouseEventMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseEventMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseEventXDown = 0x0080;
inline constexpr std::uint32_t kMouseEventXUp = 0x0100;
inline constexpr std::uint32_t kMouseEventWheel = 0x0800;
inline constexpr std::uint32_t kMouseEventHWheel = 0x1000;
inline constexpr std::uint32_t kMouseEventVirtualDesk = 0x4000;
inline constexpr std::uint32_t kMouseEventAbsolute = 0x8000;

inline constexpr std::uint32_t kKeyEventExtendedKey = 0x0001;
inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyEventUnicode = 0x0004;
inline constexpr std::uint32_t kKeyEventScanCode = 0x0008;

// X button numbers in mouseData (XBUTTON1, XBUTTON2).
inline constexpr std::uint32_t kXButton1 = 1;
inline constexpr std::uint32_t kXButton2 = 2;

}  // namespace vn::input
