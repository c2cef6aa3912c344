// The native build has no notifications: neither of its kits initialises.
#include "Base/Strings/LocalizedStrings.h"
#include "Scripting/Toasts/ToastKit.h"

namespace vn::scripting {
namespace {

// Show gives -1, the negative id that means not shown. ToastWorkerMain finds neither kit ready, so
// it answers each request false without calling Show.
class UnavailableToastKit final : public IToastKit {
public:
    void SetAppName(std::u16string_view) override {}
    void SetAppUserModelId(std::u16string_view) override {}
    void SetShortcutPolicy(ToastShortcutPolicy) override {}
    bool Initialize(int& error) override {
        error = 1;
        return false;
    }
    // Ignores the code: both failures above have one cause. The worker logs this text once, for
    // the first kit; the fallback is made without a place for its text.
    std::u16string ErrorText(int) override { return base::LoadLocalizedString(base::StringId::ToastNoNotificationArea); }
    std::int64_t Show(const ToastTemplate&, std::unique_ptr<IToastHandler>, int& error) override {
        error = 1;
        return -1;
    }
};

}  // namespace

std::unique_ptr<IToastKit> CreatePlatformToastKit() { return std::make_unique<UnavailableToastKit>(); }
std::unique_ptr<IToastKit> CreateBalloonToastKit() { return std::make_unique<UnavailableToastKit>(); }
void SetToastBalloonWindow(void*) noexcept {}

}  // namespace vn::scripting
