// The toast kit: Windows toast notifications through the system's toast runtime, under the program's
// application user model id and its Start-menu shortcut. The runtime's entry points are looked up in
// combase.dll at run time, so a system without them (or Wine, which has no toast classes) gets a kit
// that fails to initialise, and the balloon stands in. Every call's result is checked; a failure names
// the call and its code.
//
// Thread: the toast thread, which this kit puts in the multithreaded apartment.
#include <windows.h>
#include <roapi.h>
#include <winstring.h>

#include <array>
#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/UniqueComInterface.h"
#include "Base/Win32/WideText.h"
#include "Scripting/Toasts/ToastKit.h"
#include "Scripting/Toasts/ToastText.h"
#include "Scripting/Toasts/Win32/ToastRuntimeAbi.h"
#include "Scripting/Toasts/Win32/ToastShortcut.h"

namespace vn::scripting {
namespace {

using base::ComOut;
using base::UniqueComInterface;

// combase.dll's runtime functions, looked up once per process; missing names the first one absent.
struct ToastRuntime {
    decltype(&::RoInitialize) initialize = nullptr;
    decltype(&::RoUninitialize) uninitialize = nullptr;
    decltype(&::RoGetActivationFactory) getActivationFactory = nullptr;
    decltype(&::RoActivateInstance) activateInstance = nullptr;
    decltype(&::WindowsCreateString) createString = nullptr;
    decltype(&::WindowsDeleteString) deleteString = nullptr;
    const char16_t* missing = nullptr;
    HRESULT missingResult = S_OK;
};

template <typename Function>
bool Find(HMODULE module, const char* name, const char16_t* call, Function& slot, ToastRuntime& runtime) {
    slot = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (slot || runtime.missing) return slot != nullptr;
    runtime.missing = call;
    runtime.missingResult = HRESULT_FROM_WIN32(::GetLastError());
    return false;
}

const ToastRuntime& Runtime() {
    static const ToastRuntime runtime = [] {
        ToastRuntime found;
        // Kept loaded for the process: the toast thread uses it until the process ends.
        HMODULE combase = ::LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!combase) {
            found.missing = u"LoadLibraryExW(combase.dll)";
            found.missingResult = HRESULT_FROM_WIN32(::GetLastError());
            return found;
        }
        Find(combase, "RoInitialize", u"GetProcAddress(RoInitialize)", found.initialize, found);
        Find(combase, "RoUninitialize", u"GetProcAddress(RoUninitialize)", found.uninitialize, found);
        Find(combase, "RoGetActivationFactory", u"GetProcAddress(RoGetActivationFactory)", found.getActivationFactory, found);
        Find(combase, "RoActivateInstance", u"GetProcAddress(RoActivateInstance)", found.activateInstance, found);
        Find(combase, "WindowsCreateString", u"GetProcAddress(WindowsCreateString)", found.createString, found);
        Find(combase, "WindowsDeleteString", u"GetProcAddress(WindowsDeleteString)", found.deleteString, found);
        return found;
    }();
    return runtime;
}

// A runtime string, deleted with the runtime's own function.
class RuntimeString {
public:
    explicit RuntimeString(const ToastRuntime& runtime) noexcept : runtime_(runtime) {}
    ~RuntimeString() {
        if (text_) runtime_.deleteString(text_);
    }
    RuntimeString(const RuntimeString&) = delete;
    RuntimeString& operator=(const RuntimeString&) = delete;
    HRESULT Create(std::wstring_view text) noexcept {
        return runtime_.createString(text.data(), static_cast<UINT32>(text.size()), &text_);
    }
    HSTRING Get() const noexcept { return text_; }

private:
    const ToastRuntime& runtime_;
    HSTRING text_ = nullptr;
};

std::u16string Hex(HRESULT result) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text(8, u'0');
    auto value = static_cast<std::uint32_t>(result);
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

std::u16string ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return base::ToUtf16(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

class RuntimeToastKit final : public IToastKit {
public:
    ~RuntimeToastKit() override {
        // The interfaces belong to the apartment: release them before leaving it.
        notificationFactory_.Reset();
        notifier_.Reset();
        if (SUCCEEDED(apartment_) && Runtime().uninitialize) Runtime().uninitialize();
    }

    void SetAppName(std::u16string_view name) override { appName_ = name; }
    void SetAppUserModelId(std::u16string_view id) override { appId_ = id; }
    void SetShortcutPolicy(ToastShortcutPolicy policy) override { policy_ = policy; }

    bool Initialize(int& error) override {
        const ToastRuntime& runtime = Runtime();
        if (runtime.missing) return Fail(error, runtime.missing, runtime.missingResult);
        apartment_ = runtime.initialize(RO_INIT_MULTITHREADED);
        // A thread already in a single-threaded apartment can still call the runtime from there.
        if (FAILED(apartment_) && apartment_ != RPC_E_CHANGED_MODE)
            return Fail(error, u"RoInitialize(RO_INIT_MULTITHREADED)", apartment_);
        UniqueComInterface<toast_abi::IToastNotificationManagerStatics> manager;
        HRESULT result = Factory(toast_abi::kToastNotificationManagerClass, toast_abi::kIidToastNotificationManagerStatics,
                                 ComOut(manager));
        if (FAILED(result)) return Fail(error, u"RoGetActivationFactory(Windows.UI.Notifications.ToastNotificationManager)", result);
        result = Factory(toast_abi::kToastNotificationClass, toast_abi::kIidToastNotificationFactory,
                         ComOut(notificationFactory_));
        if (FAILED(result)) return Fail(error, u"RoGetActivationFactory(Windows.UI.Notifications.ToastNotification)", result);
        // Windows shows a desktop program's toasts only when a Start-menu shortcut carries its id.
        if (const ToastShortcutOutcome shortcut =
                EnsureToastShortcut(ToastShortcutPath(appName_), ProgramPath(), appId_, policy_);
            !shortcut.Succeeded())
            return Fail(error, shortcut.failedCall, shortcut.result);
        RuntimeString id(runtime);
        result = id.Create(base::AsWide(appId_));
        if (FAILED(result)) return Fail(error, u"WindowsCreateString", result);
        result = manager.Get()->CreateToastNotifierWithId(id.Get(), ComOut(notifier_));
        if (FAILED(result)) return Fail(error, u"IToastNotificationManagerStatics::CreateToastNotifierWithId", result);
        return true;
    }

    std::u16string ErrorText(int error) override {
        if (error == lastError_ && !lastErrorText_.empty()) return lastErrorText_;
        return CallFailedText(u"toast", static_cast<HRESULT>(error));
    }

    // The handler is not attached: the program reacts to nothing Windows reports about a toast.
    std::int64_t Show(const ToastTemplate& toast, std::unique_ptr<IToastHandler>, int& error) override {
        if (!notifier_) return NotShown(error, u"IToastNotificationManagerStatics::CreateToastNotifierWithId", E_UNEXPECTED);
        toast_abi::NotificationSetting setting = toast_abi::NotificationSetting::Enabled;
        HRESULT result = notifier_.Get()->get_Setting(&setting);
        if (FAILED(result)) return NotShown(error, u"IToastNotifier::get_Setting", result);
        if (setting != toast_abi::NotificationSetting::Enabled) {
            error = static_cast<int>(setting);
            lastError_ = error;
            lastErrorText_ = u"IToastNotifier::get_Setting gave ";
            lastErrorText_ += static_cast<char16_t>(u'0' + (error & 7));
            lastErrorText_ += u": Windows is set not to show Vantrel's toasts";
            return -1;
        }
        UniqueComInterface<IInspectable> document;
        result = Document(toast, document);
        if (FAILED(result)) {
            error = lastError_;
            return -1;
        }
        UniqueComInterface<IInspectable> notification;
        result = notificationFactory_.Get()->CreateToastNotification(document.Get(), ComOut(notification));
        if (FAILED(result)) return NotShown(error, u"IToastNotificationFactory::CreateToastNotification", result);
        result = notifier_.Get()->Show(notification.Get());
        if (FAILED(result)) return NotShown(error, u"IToastNotifier::Show", result);
        return nextId_++;
    }

private:
    // The kit's error texts name the system call, as its callers' System lines do: "<call> returned
    // 0x<result>", then the system's own text for the result where it has one.
    static std::u16string CallFailedText(std::u16string_view call, HRESULT result) {
        std::u16string text(call);
        text += u" returned 0x";
        text += Hex(result);
        if (const std::u16string systemText = base::GetSystemErrorText(static_cast<std::uint32_t>(result));
            !systemText.empty()) {
            text += u": ";
            text += systemText;
        }
        return text;
    }

    bool Fail(int& error, std::u16string_view call, HRESULT result) {
        error = static_cast<int>(result);
        lastError_ = error;
        lastErrorText_ = CallFailedText(call, result);
        return false;
    }

    std::int64_t NotShown(int& error, std::u16string_view call, HRESULT result) {
        Fail(error, call, result);
        return -1;
    }

    HRESULT Recorded(std::u16string_view call, HRESULT result) {
        int error = 0;
        Fail(error, call, result);
        return result;
    }

    static HRESULT Factory(const wchar_t* className, const GUID& iid, void** factory) {
        RuntimeString name(Runtime());
        const HRESULT created = name.Create(className);
        if (FAILED(created)) return created;
        return Runtime().getActivationFactory(name.Get(), iid, factory);
    }

    // The ToastText02 document for the toast, as the interface CreateToastNotification takes.
    HRESULT Document(const ToastTemplate& toast, UniqueComInterface<IInspectable>& document) {
        RuntimeString className(Runtime());
        HRESULT result = className.Create(toast_abi::kXmlDocumentClass);
        if (FAILED(result)) return Recorded(u"WindowsCreateString", result);
        UniqueComInterface<IInspectable> instance;
        result = Runtime().activateInstance(className.Get(), ComOut(instance));
        if (FAILED(result)) return Recorded(u"RoActivateInstance(Windows.Data.Xml.Dom.XmlDocument)", result);
        UniqueComInterface<toast_abi::IXmlDocumentIO> loader;
        result = instance.Get()->QueryInterface(toast_abi::kIidXmlDocumentIO, ComOut(loader));
        if (FAILED(result)) return Recorded(u"XmlDocument::QueryInterface(IXmlDocumentIO)", result);
        RuntimeString xml(Runtime());
        result = xml.Create(base::AsWide(BuildToastText02Xml(toast.firstLine, toast.secondLine)));
        if (FAILED(result)) return Recorded(u"WindowsCreateString", result);
        result = loader.Get()->LoadXml(xml.Get());
        if (FAILED(result)) return Recorded(u"IXmlDocumentIO::LoadXml", result);
        result = instance.Get()->QueryInterface(toast_abi::kIidXmlDocument, ComOut(document));
        if (FAILED(result)) return Recorded(u"XmlDocument::QueryInterface(IXmlDocument)", result);
        return S_OK;
    }

    std::u16string appName_;
    std::u16string appId_;
    ToastShortcutPolicy policy_ = ToastShortcutPolicy::Ignore;
    HRESULT apartment_ = E_FAIL;
    int lastError_ = 0;
    std::u16string lastErrorText_;
    std::int64_t nextId_ = 0;
    // Released before the apartment is left (see the destructor).
    UniqueComInterface<toast_abi::IToastNotifier> notifier_;
    UniqueComInterface<toast_abi::IToastNotificationFactory> notificationFactory_;
};

}  // namespace

std::unique_ptr<IToastKit> CreatePlatformToastKit() { return std::make_unique<RuntimeToastKit>(); }

}  // namespace vn::scripting
