#pragma once
// The toast kit: the layer between the toast thread and Windows notifications. Its operations are the
// ones the toast thread needs, in the order it calls them; every call comes from the toast thread.
// On Windows the platform's toast kit shows toast notifications through the system's toast runtime, and
// the balloon kit shows a balloon on the program's notification-area icon where that runtime is missing
// or fails; tests put kits of their own in their place.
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

// The platform's kits, made on the toast thread. Natively neither initialises.
std::unique_ptr<IToastKit> CreatePlatformToastKit();
std::unique_ptr<IToastKit> CreateBalloonToastKit();

// Where balloons appear: the window of the notification-area icon (id 1) once it is added, null when
// there is no icon (it could not be added, or it was removed at exit). A balloon asked for before the
// first call is held, its request answered as shown, and shown by that call: the start-up adds the icon
// only after the Load script, whose notices would otherwise be lost. A null window drops what is held,
// with one System line each. Thread: any (the main thread adds and removes the icon).
void SetToastBalloonWindow(void* window) noexcept;

}  // namespace vn::scripting
