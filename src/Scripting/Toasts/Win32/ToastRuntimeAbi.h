#pragma once
// The few interfaces of Windows' toast runtime that the toast kit calls, declared from their documented
// binary interface (the toolchain's headers have none of them): each derives from IInspectable and
// lists its methods in vtable order; methods after the last one called are left out, which keeps the
// layout of those declared. Interfaces that are only passed along (the XML document, the notification)
// travel as IInspectable pointers obtained with their own interface id.
#include <windows.h>
#include <hstring.h>
#include <inspectable.h>

#include <cstdint>

namespace vn::scripting::toast_abi {

// Windows.UI.Notifications.NotificationSetting: whether Windows shows the application's toasts.
enum class NotificationSetting : std::int32_t {
    Enabled = 0,
    DisabledForApplication = 1,
    DisabledForUser = 2,
    DisabledByGroupPolicy = 3,
    DisabledByManifest = 4,
};

inline constexpr wchar_t kToastNotificationManagerClass[] = L"Windows.UI.Notifications.ToastNotificationManager";
inline constexpr wchar_t kToastNotificationClass[] = L"Windows.UI.Notifications.ToastNotification";
inline constexpr wchar_t kXmlDocumentClass[] = L"Windows.Data.Xml.Dom.XmlDocument";

// Windows.Data.Xml.Dom.IXmlDocument: only its id (what CreateToastNotification takes).
inline constexpr GUID kIidXmlDocument = {0xF7F3A506, 0x1E87, 0x42D6, {0xBC, 0xFB, 0xB8, 0xC8, 0x09, 0xFA, 0x54, 0x94}};

// Windows.Data.Xml.Dom.IXmlDocumentIO
inline constexpr GUID kIidXmlDocumentIO = {0x6CD0E74E, 0xEE65, 0x4489, {0x9E, 0xBF, 0xCA, 0x43, 0xE8, 0x7B, 0xA6, 0x37}};
struct IXmlDocumentIO : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

// Windows.UI.Notifications.IToastNotification: only its id (what IToastNotifier::Show takes).
inline constexpr GUID kIidToastNotification = {0x997E2675, 0x059E, 0x4E60, {0x8B, 0x06, 0x17, 0x60, 0x91, 0x7C, 0x8B, 0x80}};

// Windows.UI.Notifications.IToastNotificationFactory (the activation factory of ToastNotification)
inline constexpr GUID kIidToastNotificationFactory = {0x04124B20, 0x82C6, 0x4229, {0xB1, 0x09, 0xFD, 0x9E, 0xD4, 0x66, 0x2B, 0x53}};
struct IToastNotificationFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IInspectable* xmlDocument, IInspectable** notification) = 0;
};

// Windows.UI.Notifications.IToastNotifier
inline constexpr GUID kIidToastNotifier = {0x75927B93, 0x03F3, 0x41EC, {0x91, 0xD3, 0x6E, 0x5B, 0xAC, 0x1B, 0x38, 0xE7}};
struct IToastNotifier : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Show(IInspectable* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE Hide(IInspectable* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Setting(NotificationSetting* value) = 0;
};

// Windows.UI.Notifications.IToastNotificationManagerStatics (the activation factory of the manager)
inline constexpr GUID kIidToastNotificationManagerStatics = {0x50AC103F, 0xD235, 0x4598, {0xBB, 0xEF, 0x98, 0xFE, 0x4D, 0x1A, 0x3A, 0xD4}};
struct IToastNotificationManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifier** notifier) = 0;
};

// System.AppUserModel.ID, the property of a shortcut that ties it to an application user model id.
inline constexpr PROPERTYKEY kAppUserModelIdProperty = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

}  // namespace vn::scripting::toast_abi
