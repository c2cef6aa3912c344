// The Windows sink: records become real INPUT structures for SendInput.
#include <windows.h>

#include <vector>

#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/InputSink.h"

namespace vn::input {
namespace {

// ToSystemInput copies the flag words unchanged, so each constant must have the system's value; a
// mismatch stops the build here instead of injecting a different event.
static_assert(kMouseEventMove == MOUSEEVENTF_MOVE && kMouseEventLeftDown == MOUSEEVENTF_LEFTDOWN &&
              kMouseEventLeftUp == MOUSEEVENTF_LEFTUP && kMouseEventRightDown == MOUSEEVENTF_RIGHTDOWN &&
              kMouseEventRightUp == MOUSEEVENTF_RIGHTUP && kMouseEventMiddleDown == MOUSEEVENTF_MIDDLEDOWN &&
              kMouseEventMiddleUp == MOUSEEVENTF_MIDDLEUP && kMouseEventXDown == MOUSEEVENTF_XDOWN &&
              kMouseEventXUp == MOUSEEVENTF_XUP && kMouseEventWheel == MOUSEEVENTF_WHEEL &&
              kMouseEventHWheel == MOUSEEVENTF_HWHEEL && kMouseEventVirtualDesk == MOUSEEVENTF_VIRTUALDESK &&
              kMouseEventAbsolute == MOUSEEVENTF_ABSOLUTE);
static_assert(kKeyEventExtendedKey == KEYEVENTF_EXTENDEDKEY && kKeyEventKeyUp == KEYEVENTF_KEYUP &&
              kKeyEventUnicode == KEYEVENTF_UNICODE && kKeyEventScanCode == KEYEVENTF_SCANCODE);
static_assert(kXButton1 == XBUTTON1 && kXButton2 == XBUTTON2);
// The record type is cast straight to INPUT's type field, which relies on these two values being
// equal.
static_assert(static_cast<DWORD>(InputRecordType::Mouse) == INPUT_MOUSE &&
              static_cast<DWORD>(InputRecordType::Keyboard) == INPUT_KEYBOARD);

// INPUT holds its mouse and keyboard parts in a union, so only the part that the type names is
// filled. Any type other than Mouse is read as keyboard.
INPUT ToSystemInput(const InputRecord& record) {
    INPUT input{};
    input.type = static_cast<DWORD>(record.type);
    if (record.type == InputRecordType::Mouse) {
        input.mi.dx = record.mi.dx;
        input.mi.dy = record.mi.dy;
        input.mi.mouseData = record.mi.mouseData;
        input.mi.dwFlags = record.mi.dwFlags;
        input.mi.time = record.mi.time;
        input.mi.dwExtraInfo = static_cast<ULONG_PTR>(record.mi.dwExtraInfo);
    } else {
        input.ki.wVk = record.ki.wVk;
        input.ki.wScan = record.ki.wScan;
        input.ki.dwFlags = record.ki.dwFlags;
        input.ki.time = record.ki.time;
        input.ki.dwExtraInfo = static_cast<ULONG_PTR>(record.ki.dwExtraInfo);
    }
    return input;
}

class SendInputSink final : public IInputSink {
public:
    // The whole batch goes out in a single SendInput call, because the system does not mix other
    // input into the events of one call. The result is the number of events inserted, which can be
    // lower than the batch size.
    std::uint32_t Send(std::span<const InputRecord> records) override {
        // Most batches are a handful of records: keep those off the heap.
        constexpr std::size_t kInline = 16;
        if (records.size() <= kInline) {
            // Left uninitialized on purpose: only the first records.size() elements are written,
            // and only those are passed on.
            INPUT inputs[kInline];
            for (std::size_t i = 0; i < records.size(); ++i) inputs[i] = ToSystemInput(records[i]);
            return ::SendInput(static_cast<UINT>(records.size()), inputs, sizeof(INPUT));
        }
        std::vector<INPUT> inputs;
        inputs.reserve(records.size());
        for (const auto& record : records) inputs.push_back(ToSystemInput(record));
        return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
    void Pause(std::chrono::milliseconds delay) override { ::Sleep(static_cast<DWORD>(delay.count())); }
};

}  // namespace

// The sink has no fields, so one instance made on the first call serves every caller.
IInputSink& PlatformInputSink() noexcept {
    static SendInputSink sink;
    return sink;
}

// The origin is the top left of all monitors together and can be negative. Right and bottom are
// origin plus size, so they lie one past the last pixel: left -1920 with width 3840 gives right
// 1920.
ScreenRect CurrentVirtualScreen() {
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Asked of the system on each call, so a changed setting is seen at once.
bool MouseButtonsSwapped() { return ::GetSystemMetrics(SM_SWAPBUTTON) != 0; }

}  // namespace vn::input
