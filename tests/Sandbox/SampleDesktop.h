#pragma once
// A desktop for trying runs on: one 1920 x 1080 monitor (a 40-pixel taskbar below), Notepad in front of
// Calculator and a topmost Settings window, Notepad focused and "hello" on the clipboard.
#include "Sandbox/SimulatedDesktop.h"

namespace vn::sandbox {

inline SimulatedDesktop SampleDesktop() {
    SimulatedDesktop world;
    SimulatedMonitor monitor;
    monitor.width = monitor.workWidth = 1920;
    monitor.height = 1080;
    monitor.workHeight = 1040;
    (void)world.AddMonitor(monitor);
    const char16_t* titles[] = {u"Untitled - Notepad", u"Calculator", u"Settings"};
    for (std::int32_t i = 0; i < 3; ++i) {
        SandboxWindowSpec window;
        window.id = 100 + i;
        window.title = titles[i];
        window.x = 100 * i;
        window.y = 50 * i;
        window.width = 640;
        window.height = 480;
        window.topmost = i == 2;
        (void)world.AddWindow(window);
    }
    (void)world.SetForegroundWindow(100);
    world.SetClipboardText(u"hello");
    return world;
}

}  // namespace vn::sandbox
