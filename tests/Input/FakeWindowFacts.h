#pragma once
// A table of windows for the group lookups' tests: each fake window has a title, class, process and
// rectangle; processes have image paths. Counts the process queries so tests can see the cache work.
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "Input/WindowFactsProvider.h"

namespace vn::input::fakes {

struct FakeWindow {
    std::u16string title;
    std::u16string className;
    std::uint32_t processId = 0;
    std::optional<ScreenRect> rect = ScreenRect{0, 0, 800, 600};
    WindowHandle root = nullptr;         // null: the window is its own root
    WindowHandle hostedCore = nullptr;   // the CoreWindow child of a hosting frame
};

inline WindowHandle FakeHandle(std::uintptr_t n) { return reinterpret_cast<WindowHandle>(n * 16); }

class FakeWindowFacts final : public IWindowFactsProvider {
public:
    static constexpr ScreenRect kMonitor{0, 0, 1920, 1080};

    std::map<WindowHandle, FakeWindow> windows;
    std::map<std::uint32_t, std::u16string> images;
    mutable int imageQueries = 0;  // read after any other thread has been joined

    ScreenRect MonitorRectAt(ScreenPoint point) const override {
        // Two monitors side by side: the second to the right of the first.
        return point.x >= kMonitor.right ? ScreenRect{1920, 0, 3840, 1080} : kMonitor;
    }
    WindowHandle RootWindow(WindowHandle window) const override {
        const auto found = windows.find(window);
        return found != windows.end() && found->second.root ? found->second.root : window;
    }
    WindowOwner Owner(WindowHandle window) const override {
        const auto found = windows.find(window);
        return found == windows.end() ? WindowOwner{} : WindowOwner{found->second.processId, 1};
    }
    std::size_t ReadTitle(WindowHandle window, std::span<char16_t> buffer) const override {
        const auto found = windows.find(window);
        return found == windows.end() ? 0 : Copy(found->second.title, buffer);
    }
    std::size_t ReadClassName(WindowHandle window, std::span<char16_t> buffer) const override {
        const auto found = windows.find(window);
        return found == windows.end() ? 0 : Copy(found->second.className, buffer);
    }
    WindowHandle FindHostedCoreWindow(WindowHandle frame) const override {
        const auto found = windows.find(frame);
        return found == windows.end() ? nullptr : found->second.hostedCore;
    }
    std::size_t ReadProcessImagePath(std::uint32_t processId, std::span<char16_t> buffer) const override {
        ++imageQueries;
        const auto found = images.find(processId);
        return found == images.end() ? 0 : Copy(found->second, buffer);
    }
    std::optional<ScreenRect> VisibleWindowRect(WindowHandle window) const override {
        const auto found = windows.find(window);
        return found == windows.end() ? std::nullopt : found->second.rect;
    }
    ScreenRect MonitorRectOfWindow(WindowHandle) const override { return kMonitor; }

private:
    static std::size_t Copy(const std::u16string& text, std::span<char16_t> buffer) {
        const std::size_t n = std::min(text.size(), buffer.size() - 1);
        std::copy_n(text.begin(), n, buffer.begin());
        return n;
    }
};

}  // namespace vn::input::fakes
