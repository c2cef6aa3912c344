#pragma once
// Keys sent to the desktop as the user's would be (no extra information in the records): one key's record,
// and a list of them sent 30 ms apart from another thread while this one pumps, so that hooks and
// windows of this thread keep answering meanwhile.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Support/Win32/MessagePump.h"

namespace vn::testing {

inline INPUT KeyInput(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

inline void SendKeysPumping(std::vector<INPUT> keys) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (INPUT& key : keys) {
            ::SendInput(1, &key, sizeof(INPUT));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
    sender.join();
}

}  // namespace vn::testing
