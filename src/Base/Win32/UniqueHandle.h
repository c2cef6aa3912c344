#pragma once
// One owner for every kind of handle: Traits says how to close it and what "empty" is. Move-only, so
// no early return leaks a handle and none is closed twice. Mind the two empty values: CreateFileW fails
// with INVALID_HANDLE_VALUE, most other calls with null.
#include <windows.h>

#include <utility>

namespace vn::base {

template <typename Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;

    explicit Unique(Handle handle = Traits::Invalid()) noexcept : handle_(handle) {}
    Unique(Unique&& other) noexcept : handle_(other.Release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { Reset(); }

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }
    Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
    // Closing keeps the caller's last-error value, so a failure code read after a reset is still its own.
    void Reset(Handle handle = Traits::Invalid()) noexcept {
        if (handle_ != Traits::Invalid()) {
            const DWORD lastError = ::GetLastError();
            Traits::Close(handle_);
            ::SetLastError(lastError);
        }
        handle_ = handle;
    }

private:
    Handle handle_;
};

template <typename H, auto CloseFunction>
struct ClosedBy {
    using Handle = H;
    static H Invalid() noexcept { return nullptr; }
    static void Close(H handle) noexcept { CloseFunction(handle); }
};

struct FileTraits : ClosedBy<HANDLE, &::CloseHandle> {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};

struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static HGDIOBJ Invalid() noexcept { return nullptr; }
    static void Close(HGDIOBJ object) noexcept { ::DeleteObject(object); }
};

using UniqueHandle = Unique<ClosedBy<HANDLE, &::CloseHandle>>;  // events, mutexes, mappings, threads
using UniqueFile = Unique<FileTraits>;
using UniqueHook = Unique<ClosedBy<HHOOK, &::UnhookWindowsHookEx>>;
using UniqueWindow = Unique<ClosedBy<HWND, &::DestroyWindow>>;
using UniqueIcon = Unique<ClosedBy<HICON, &::DestroyIcon>>;
using UniqueGdiObject = Unique<GdiObjectTraits>;  // bitmaps, fonts, brushes, pens

// Restores the DC's previous object when it goes; the selected object stays owned elsewhere.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A DC from GetDC, released to its window.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ::ReleaseDC(window_, dc_);
    }
    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint paired with EndPaint.
class PaintScope {
public:
    explicit PaintScope(HWND window) noexcept : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { ::EndPaint(window_, &paint_); }
    HDC Dc() const noexcept { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

}  // namespace vn::base
