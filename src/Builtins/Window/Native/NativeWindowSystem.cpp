// The native build's desktop: no windows and one 1280x800 monitor at 96 DPI. Every handle is stale,
// so the Window builtins answer their neutral values; tests that need windows put a fake desktop in
// place. The contains match folds case with the input layer's stand-in (simple case pairs).
#include <string>

#include "Builtins/Window/WindowSystem.h"
#include "Input/CaseFoldInvariant.h"

namespace vn::scripting {
namespace {

// Holds no data, so one instance can serve every thread without a lock. Queries about a window
// give null, zero, false or no value, and actions do nothing; only the monitor queries, the
// process id and the text match have something real to answer.
class EmptyDesktop final : public IWindowSystem {
public:
    // The other window answers have to agree with this one: a method that reported a size or title
    // for a handle denied here would show callers a half-existing window.
    bool IsWindow(WindowHandle) override { return false; }
    std::uint32_t Style(WindowHandle) override { return 0; }
    std::uint32_t ExStyle(WindowHandle) override { return 0; }
    WindowHandle Parent(WindowHandle) override { return WindowHandle::Null; }
    WindowHandle AncestorParent(WindowHandle) override { return WindowHandle::Null; }
    WindowHandle Root(WindowHandle) override { return WindowHandle::Null; }
    WindowHandle Owner(WindowHandle) override { return WindowHandle::Null; }
    WindowHandle ShellWindow() override { return WindowHandle::Null; }
    WindowHandle DesktopWindow() override { return WindowHandle::Null; }
    WindowHandle ForegroundWindow() override { return WindowHandle::Null; }
    std::u16string ClassName(WindowHandle, std::size_t) override { return {}; }
    std::u16string Title(WindowHandle) override { return {}; }
    std::uint32_t ProcessIdOf(WindowHandle) override { return 0; }
    // Differs from the 0 of ProcessIdOf, so a comparison of the two never takes a window for one
    // of this process's own.
    std::uint32_t CurrentProcessId() override { return 1; }
    std::u16string ProcessImagePath(std::uint32_t) override { return {}; }
    // Says that nothing was looked at, which is not the same as reporting a process as not
    // elevated.
    ProcessElevation ElevationOf(std::uint32_t) override { return ProcessElevation::NotExamined; }
    bool IsVisible(WindowHandle) override { return false; }
    bool IsEnabled(WindowHandle) override { return false; }
    bool IsMinimized(WindowHandle) override { return false; }
    bool IsMaximized(WindowHandle) override { return false; }
    bool IsCloaked(WindowHandle) override { return false; }
    // No value, since 0 would be a valid alpha meaning fully transparent. The rectangles and
    // points below are optional for the same reason: zeros would pass for a real place.
    std::optional<std::uint8_t> LayeredAlpha(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenRect> WindowRect(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenRect> VisibleRect(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenRect> ClientRect(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenPoint> ScreenToClient(WindowHandle, ScreenPoint) override { return std::nullopt; }
    std::optional<ScreenRect> ClientRectOnScreen(WindowHandle) override { return std::nullopt; }
    std::optional<app::ClientOrigin> ClientOrigin(WindowHandle) override { return std::nullopt; }
    std::uint32_t DpiOfWindow(WindowHandle) override { return 0; }
    // Negative because 0 is itself a valid awareness on Windows, that of an unaware window.
    int DpiAwarenessOf(WindowHandle) override { return -1; }
    // Nothing is switched, so the returned 0 carries no state and RestoreThreadDpiContext can
    // ignore what it is given.
    std::uintptr_t EnterWindowDpiContext(WindowHandle) override { return 0; }
    void RestoreThreadDpiContext(std::uintptr_t) override {}
    // The window, rectangle and point lookups all fall back to the single monitor, even for a
    // stale handle or a point far off screen, so callers can go on to GeometryOf without a null
    // case.
    input::MonitorHandle MonitorOfWindow(WindowHandle) override { return Primary().monitor; }
    input::MonitorHandle MonitorOfRect(const ScreenRect&) override { return Primary().monitor; }
    input::MonitorHandle MonitorOfPoint(ScreenPoint) override { return Primary().monitor; }
    input::MonitorHandle PrimaryMonitor() override { return Primary().monitor; }
    MonitorGeometry GeometryOf(input::MonitorHandle) override { return Primary(); }
    std::vector<MonitorGeometry> Monitors() override { return {Primary()}; }
    // Finds nothing under any name, although Monitors lists one entry; the monitor can be reached
    // only through the other lookups.
    std::optional<MonitorGeometry> MonitorNamed(std::u16string_view, bool) override { return std::nullopt; }
    WindowHandle TopChild(WindowHandle) override { return WindowHandle::Null; }
    WindowHandle NextSibling(WindowHandle) override { return WindowHandle::Null; }
    std::vector<WindowHandle> TopLevelWindows() override { return {}; }
    std::vector<WindowHandle> Descendants(WindowHandle) override { return {}; }
    WindowHandle WindowAtPoint(ScreenPoint) override { return WindowHandle::Null; }
    bool SetPosition(WindowHandle, ZOrderPlace, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     PositionFlag) override {
        return false;
    }
    // Stays 0 even after SetPosition has returned false, so a refusal here comes without a system
    // code.
    std::uint32_t LastError() override { return 0; }
    void Show(WindowHandle, ShowCommand) override {}
    void ShowAsync(WindowHandle, ShowCommand) override {}
    bool SetForeground(WindowHandle) override { return false; }
    void Enable(WindowHandle, bool) override {}
    StyleChange SetExStyle(WindowHandle, std::uint32_t) override { return {0, 1400}; }
    bool SetLayeredAlpha(WindowHandle, std::uint8_t) override { return false; }
    void RedrawFrame(WindowHandle) override {}
    bool PostClose(WindowHandle) override { return false; }
    bool Answers(WindowHandle) override { return false; }
    bool SendSetText(WindowHandle, std::u16string_view) override { return false; }
    // No value means that the window gave no answer; 0 would mean an answer with empty text.
    std::optional<std::int64_t> SendGetTextLength(WindowHandle) override { return std::nullopt; }
    std::optional<std::int64_t> SendGetText(WindowHandle, std::span<char16_t>) override { return std::nullopt; }
    std::optional<ScreenPoint> CursorPosition() override { return std::nullopt; }
    void SetCursorPosition(ScreenPoint) override {}
    bool SetProperty(WindowHandle, std::u16string_view, std::uintptr_t) override { return false; }
    std::uintptr_t GetProperty(WindowHandle, std::u16string_view) override { return 0; }
    std::uintptr_t RemoveProperty(WindowHandle, std::u16string_view) override { return 0; }
    std::vector<EnumeratedWindowProperty> Properties(WindowHandle) override { return {}; }
    // Folds both sides and then searches, so "NOTE" is found in "Notepad". An empty value is found
    // at position 0 and therefore matches every source, an empty one included.
    bool ContainsIgnoringCase(std::u16string_view source, std::u16string_view value) override {
        return Folded(source).find(Folded(value)) != std::u16string::npos;
    }

private:
    static std::u16string Folded(std::u16string_view text) {
        // Sized before the call because the fold writes into existing storage; simple case pairs
        // replace one code unit with one, so the text's own length is enough.
        std::u16string folded(text.size(), u'\0');
        (void)input::FoldCaseInvariantInto(text, folded);
        return folded;
    }
    // The one source of the monitor's data: the lookups, GeometryOf and Monitors all build from
    // it, so handle and geometry cannot disagree.
    static MonitorGeometry Primary() {
        MonitorGeometry geometry;
        // A made-up non-null value that serves only as an identity. It points at nothing and must
        // not be dereferenced; null would read as no monitor.
        geometry.monitor = reinterpret_cast<input::MonitorHandle>(std::uintptr_t{1});
        geometry.full = {0, 0, 1280, 800};
        // Equal to the full area, as no taskbar takes a strip away.
        geometry.work = {0, 0, 1280, 800};
        return geometry;
    }
};

}  // namespace

// Built on the first call, which C++ makes thread-safe for a local static, and kept until the
// process ends, so callers may hold on to the reference.
IWindowSystem& PlatformWindowSystem() {
    static EmptyDesktop desktop;
    return desktop;
}

}  // namespace vn::scripting
