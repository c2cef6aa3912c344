// The Windows toast kit: a balloon on the program's notification-area icon (id 1), sent from the toast
// thread (Windows accepts NIF_INFO from any thread of the process). Windows' own toast notifications
// (RoGetActivationFactory) are not used by this build; Wine has no factory for them anyway.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Scripting/Toasts/ToastKit.h"

namespace vn::scripting {
namespace {

constexpr UINT kTrayIconId = 1;
constexpr int kNoNotificationArea = 1;
constexpr int kBalloonRefused = 2;

std::atomic<HWND> g_balloonWindow{nullptr};

// Copies at most the field's size less its terminating zero.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::u16string_view text) {
    const std::size_t units = std::min(text.size(), N - 1);
    std::copy_n(base::AsWide(text).data(), units, field);
    field[units] = L'\0';
}

class BalloonToastKit final : public IToastKit {
public:
    void SetAppName(std::u16string_view) override {}
    void SetAppUserModelId(std::u16string_view) override {}
    void SetShortcutPolicy(ToastShortcutPolicy) override {}
    bool Initialize(int&) override { return true; }
    std::u16string ErrorText(int error) override {
        return base::LoadLocalizedString(error == kBalloonRefused ? base::StringId::ToastBalloonRefused
                                                                   : base::StringId::ToastNoNotificationArea);
    }
    std::int64_t Show(const ToastTemplate& toast, std::unique_ptr<IToastHandler>, int& error) override {
        HWND window = g_balloonWindow.load(std::memory_order_acquire);
        if (window == nullptr) {
            error = kNoNotificationArea;
            return -1;
        }
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = kTrayIconId;
        data.uFlags = NIF_INFO;
        data.dwInfoFlags = NIIF_INFO;
        CopyField(data.szInfoTitle, toast.firstLine);
        CopyField(data.szInfo, toast.secondLine);
        if (!::Shell_NotifyIconW(NIM_MODIFY, &data)) {
            error = kBalloonRefused;
            return -1;
        }
        return nextId_++;
    }

private:
    std::int64_t nextId_ = 0;
};

}  // namespace

std::unique_ptr<IToastKit> CreatePlatformToastKit() { return std::make_unique<BalloonToastKit>(); }

void SetToastBalloonWindow(void* window) noexcept {
    g_balloonWindow.store(static_cast<HWND>(window), std::memory_order_release);
}

}  // namespace vn::scripting
