#pragma once
// Keys sent to the desktop as the user's would be (no extra information in the records): one key's record,
// a click, and a list of keys sent 30 ms apart from another thread while this one pumps, so that hooks and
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

// A left click at a point of the screen, as the user's would be: a move there, the press and the release.
inline void ClickAt(POINT point) {
    INPUT click[3]{};
    for (INPUT& input : click) input.type = INPUT_MOUSE;
    click[0].mi.dx = point.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    click[0].mi.dy = point.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(3, click, sizeof(INPUT));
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
