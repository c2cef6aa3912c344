#pragma once
// The toast kit: the layer between the toast thread and Windows notifications. Its operations are the
// ones the toast thread needs, in the order it calls them; every call comes from the toast thread.
// The platform's kit (PlatformToastKit) shows Windows toasts where the system offers them and falls
// back to a balloon on the program's notification-area icon; tests put a kit of their own in its place.
//
// Thread: the toast thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vn::scripting {

// What Windows reports about a shown toast. The program reacts to none of it.
class IToastHandler {
public:
    virtual ~IToastHandler() = default;
    virtual void Activated() = 0;
    virtual void ActivatedWithAction(int actionIndex) = 0;
    virtual void ActivatedWithReply(std::u16string_view reply) = 0;
    virtual void Dismissed() = 0;
    virtual void Failed() = 0;
};

class NullToastHandler final : public IToastHandler {
public:
    void Activated() override {}
    void ActivatedWithAction(int) override {}
    void ActivatedWithReply(std::u16string_view) override {}
    void Dismissed() override {}
    void Failed() override {}
};

enum class ToastShortcutPolicy : std::uint8_t { Ignore, RequireNoCreate, RequireCreate };

// A ToastText02 toast: a bold first line and a second line wrapped across two lines.
struct ToastTemplate {
    std::u16string firstLine;
    std::u16string secondLine;
};

class IToastKit {
public:
    virtual ~IToastKit() = default;
    virtual void SetAppName(std::u16string_view name) = 0;
    virtual void SetAppUserModelId(std::u16string_view id) = 0;
    virtual void SetShortcutPolicy(ToastShortcutPolicy policy) = 0;
    // Whether toasts can be shown; a failure is final for the process. error receives the kit's code.
    virtual bool Initialize(int& error) = 0;
    virtual std::u16string ErrorText(int error) = 0;
    // The toast's id (0 or more), or a negative number when it was not handed to Windows.
    virtual std::int64_t Show(const ToastTemplate& toast, std::unique_ptr<IToastHandler> handler, int& error) = 0;
};

// The application user model id from its company and product parts: the two joined by one '.'.
std::u16string BuildAppUserModelId(std::u16string_view company, std::u16string_view product);

// The platform's kit, made on the toast thread. Natively: a kit that never initialises.
std::unique_ptr<IToastKit> CreatePlatformToastKit();

// Where the platform's fallback shows balloons: the window of the notification-area icon (id 1); null
// while there is none. Thread: any (main, when the icon is added and removed).
void SetToastBalloonWindow(void* window) noexcept;

}  // namespace vn::scripting
