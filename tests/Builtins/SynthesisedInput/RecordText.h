#pragma once
// Sent records as short texts, so a test compares whole calls at a glance:
//   k65v / k65^   virtual key 65 down / up (an "x" after it: the extended flag)
//   u0061v        Unicode unit U+0061 down (^ up)
//   marker        the completion marker (virtual key 0xE8 up with a marker tag)
//   m0002/0       mouse flags 0x0002 with mouseData 0 (moves: mC001@dx,dy)
// A record without the program's tag reads "untagged:" first. One call is its records joined by blanks.
#include <cstdio>
#include <stop_token>
#include <string>
#include <vector>

#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/InputSink.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::scripting::testing {

inline std::string RecordText(const input::InputRecord& record) {
    char text[64];
    if (record.type == input::InputRecordType::Mouse) {
        if (record.mi.dwFlags & input::kMouseEventAbsolute)
            std::snprintf(text, sizeof text, "m%04X@%d,%d", record.mi.dwFlags, record.mi.dx, record.mi.dy);
        else
            std::snprintf(text, sizeof text, "m%04X/%u", record.mi.dwFlags, record.mi.mouseData);
        return (record.mi.dwExtraInfo == input::kOwnInputTag ? "" : "untagged:") + std::string(text);
    }
    const bool up = (record.ki.dwFlags & input::kKeyEventKeyUp) != 0;
    if (record.ki.wVk == input::kMarkerVirtualKey) return "marker";
    if (record.ki.dwFlags & input::kKeyEventUnicode)
        std::snprintf(text, sizeof text, "u%04X%c", record.ki.wScan, up ? '^' : 'v');
    else
        std::snprintf(text, sizeof text, "k%u%c%s", record.ki.wVk, up ? '^' : 'v',
                      (record.ki.dwFlags & input::kKeyEventExtendedKey) ? "x" : "");
    return (record.ki.dwExtraInfo == input::kOwnInputTag ? "" : "untagged:") + std::string(text);
}

// The calls a sink saw, one text per SendInput call (pauses left out).
inline std::vector<std::string> CallTexts(const input::RecordingInputSink& sink) {
    std::vector<std::string> calls;
    for (const auto& entry : sink.Entries()) {
        const auto* records = std::get_if<std::vector<input::InputRecord>>(&entry);
        if (!records) continue;
        std::string call;
        for (const input::InputRecord& record : *records) call += (call.empty() ? "" : " ") + RecordText(record);
        calls.push_back(call);
    }
    return calls;
}

// Keys (and Unicode units) still down once every record sent has been applied in order; empty when
// the output let go of all it pressed.
inline std::vector<std::string> LeftDown(const input::RecordingInputSink& sink) {
    std::vector<std::string> down;
    for (const input::InputRecord& record : sink.Records()) {
        if (record.type != input::InputRecordType::Keyboard || record.ki.wVk == input::kMarkerVirtualKey) continue;
        std::string text = RecordText(record);
        const bool up = text.find('^') != std::string::npos;
        text = text.substr(0, text.find_first_of("^v"));
        std::erase(down, text);
        if (!up) down.push_back(text);
    }
    return down;
}

// A recording sink that asks the run to stop after a number of calls.
class StoppingSink final : public input::IInputSink {
public:
    StoppingSink(input::RecordingInputSink& inner, std::stop_source& stop, std::size_t stopAfterCalls)
        : inner_(inner), stop_(stop), stopAfter_(stopAfterCalls) {}
    std::uint32_t Send(std::span<const input::InputRecord> records) override {
        const std::uint32_t inserted = inner_.Send(records);
        if (++calls_ == stopAfter_) stop_.request_stop();
        return inserted;
    }
    void Pause(std::chrono::milliseconds delay) override { inner_.Pause(delay); }

private:
    input::RecordingInputSink& inner_;
    std::stop_source& stop_;
    std::size_t stopAfter_;
    std::size_t calls_ = 0;
};

}  // namespace vn::scripting::testing
