// The balloon kit: a balloon on the program's notification-area icon (id 1), for where Windows' toast
// runtime is missing or fails. Balloons are sent from the toast thread (Windows accepts NIF_INFO from any
// thread of the process), and those held for the icon from the thread that adds it.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <deque>
#include <mutex>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"
#include "Scripting/Toasts/ToastKit.h"
#include "Scripting/Toasts/ToastService.h"
#include "Scripting/Toasts/ToastText.h"

namespace vn::scripting {
namespace {

constexpr UINT kTrayIconId = 1;
constexpr int kNoNotificationArea = 1;
constexpr int kBalloonRefused = 2;

// Where balloons go. Before the icon is first added (or found missing) they are held for it.
struct BalloonHost {
    enum class Icon : std::uint8_t { NotYetAdded, Present, Missing };
    std::mutex mutex;
    Icon icon = Icon::NotYetAdded;
    HWND window = nullptr;
    std::deque<ToastTemplate> held;
};

BalloonHost& Host() {
    static BalloonHost host;
    return host;
}

// At most the field's size less its terminating zero, cut between code points.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::u16string_view text) {
    const std::u16string_view kept = CutToUnits(text, N - 1);
    std::copy_n(base::AsWide(kept).data(), kept.size(), field);
    field[kept.size()] = L'\0';
}

bool SendBalloon(HWND window, const ToastTemplate& toast) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kTrayIconId;
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    CopyField(data.szInfoTitle, toast.firstLine);
    CopyField(data.szInfo, toast.secondLine);
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void LogHeldBalloonFailure(base::StringId reason) {
    const std::u16string detail = base::LoadLocalizedString(reason);
    LogToastError(785, base::EnglishText(base::StringId::ToastShowFailed), &detail);
}

class BalloonToastKit final : public IToastKit {
public:
    void SetAppName(std::u16string_view) override {}
    void SetAppUserModelId(std::u16string_view) override {}
    void SetShortcutPolicy(ToastShortcutPolicy) override {}
    // A balloon needs nothing set up; whether there is an icon to show it on is decided per balloon.
    bool Initialize(int&) override { return true; }
    std::u16string ErrorText(int error) override {
        return base::LoadLocalizedString(error == kBalloonRefused ? base::StringId::ToastBalloonRefused
                                                                   : base::StringId::ToastNoNotificationArea);
    }
    std::int64_t Show(const ToastTemplate& toast, std::unique_ptr<IToastHandler>, int& error) override {
        BalloonHost& host = Host();
        HWND window = nullptr;
        {
            std::lock_guard lock(host.mutex);
            switch (host.icon) {
                case BalloonHost::Icon::NotYetAdded:
                    host.held.push_back(toast);
                    return nextId_++;
                case BalloonHost::Icon::Missing:
                    error = kNoNotificationArea;
                    return -1;
                case BalloonHost::Icon::Present:
                    window = host.window;
                    break;
            }
        }
        if (!SendBalloon(window, toast)) {
            error = kBalloonRefused;
            return -1;
        }
        return nextId_++;
    }

private:
    std::int64_t nextId_ = 0;
};

}  // namespace

std::unique_ptr<IToastKit> CreateBalloonToastKit() { return std::make_unique<BalloonToastKit>(); }

void SetToastBalloonWindow(void* window) noexcept {
    try {
        BalloonHost& host = Host();
        std::deque<ToastTemplate> held;
        {
            std::lock_guard lock(host.mutex);
            host.window = static_cast<HWND>(window);
            host.icon = window ? BalloonHost::Icon::Present : BalloonHost::Icon::Missing;
            held.swap(host.held);
        }
        for (const ToastTemplate& toast : held) {
            if (!window)
                LogHeldBalloonFailure(base::StringId::ToastNoNotificationArea);
            else if (!SendBalloon(static_cast<HWND>(window), toast))
                LogHeldBalloonFailure(base::StringId::ToastBalloonRefused);
        }
    } catch (...) {
        // Out of memory while logging: the held balloons are gone either way.
    }
}

}  // namespace vn::scripting
