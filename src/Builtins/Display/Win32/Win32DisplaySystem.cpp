// The Windows display: GDI for pixels and monitors, the display configuration for names, dxva2's
// monitor-configuration functions for DDC/CI and ROOT\WMI for laptop panels.
#include <windows.h>
#include <oleauto.h>
#include <physicalmonitorenumerationapi.h>
#include <wbemcli.h>

#include <mutex>

#include "Base/Win32/ComUninitializeGuard.h"
#include "Base/Win32/UniqueComInterface.h"
#include "Base/Win32/WideText.h"
#include "Builtins/Display/DisplaySystem.h"
#include "Builtins/Display/MonitorBrightness.h"
#include "Input/Win32/MonitorQueries.h"

namespace vn::scripting {
namespace {

HMONITOR ToMonitor(input::MonitorHandle monitor) { return static_cast<HMONITOR>(monitor); }

// The five monitor-configuration functions, resolved once per process. The library stays loaded.
struct MonitorConfigurationApi {
    using CountFn = BOOL(WINAPI*)(HMONITOR, LPDWORD);
    using GetFn = BOOL(WINAPI*)(HMONITOR, DWORD, LPPHYSICAL_MONITOR);
    using DestroyFn = BOOL(WINAPI*)(DWORD, LPPHYSICAL_MONITOR);
    using GetBrightnessFn = BOOL(WINAPI*)(HANDLE, LPDWORD, LPDWORD, LPDWORD);
    using SetBrightnessFn = BOOL(WINAPI*)(HANDLE, DWORD);
    CountFn count = nullptr;
    GetFn get = nullptr;
    DestroyFn destroy = nullptr;
    GetBrightnessFn getBrightness = nullptr;
    SetBrightnessFn setBrightness = nullptr;
    // True only when all five pointers were found. Callers test this one flag before using any of
    // them.
    bool available = false;
};

// The step through void* avoids a direct cast between unrelated function pointer types, which
// compilers can warn about. A missing export gives a null pointer.
template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Concurrent first callers wait until the one resolving is done. A failure is kept as well:
// available stays false for the rest of the process and the library is not tried again.
const MonitorConfigurationApi& MonitorConfiguration() {
    static std::once_flag once;
    static MonitorConfigurationApi api;
    std::call_once(once, [] {
        // Looks in the system directory only, so a file of the same name beside the program is not
        // picked up.
        const HMODULE module = ::LoadLibraryExW(L"dxva2.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return;
        api.count = Resolve<MonitorConfigurationApi::CountFn>(module, "GetNumberOfPhysicalMonitorsFromHMONITOR");
        api.get = Resolve<MonitorConfigurationApi::GetFn>(module, "GetPhysicalMonitorsFromHMONITOR");
        api.destroy = Resolve<MonitorConfigurationApi::DestroyFn>(module, "DestroyPhysicalMonitors");
        api.getBrightness = Resolve<MonitorConfigurationApi::GetBrightnessFn>(module, "GetMonitorBrightness");
        api.setBrightness = Resolve<MonitorConfigurationApi::SetBrightnessFn>(module, "SetMonitorBrightness");
        api.available = api.count && api.get && api.destroy && api.getBrightness && api.setBrightness;
    });
    return api;
}

// {4590F811-1D3A-11D0-891F-00AA004B2E24}: the in-process WMI locator.
constexpr CLSID kWbemLocator = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

// Owns one BSTR, the length-prefixed string type that the WMI calls take. Allocation can fail and
// leave null, so users test the object first; SysFreeString accepts null. Copying is deleted
// because two owners would free the same string.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : text_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return text_; }
    explicit operator bool() const { return text_ != nullptr; }

private:
    BSTR text_;
};

// Owns one VARIANT, set to empty at the start and cleared at the end, which also frees a string or
// releases an interface held in it. Calls that fill a VARIANT may overwrite it without clearing,
// so use a new object for each result.
class Variant {
public:
    Variant() { ::VariantInit(&value_); }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // Lets &value be passed straight to COM functions; it yields the inner VARIANT, not the
    // address of this wrapper.
    VARIANT* operator&() { return &value_; }
    VARIANT& Get() { return value_; }

private:
    VARIANT value_;
};

class WmiBrightnessSession final : public IWmiBrightnessSession {
public:
    WmiBrightnessSession(base::ComUninitializeGuard com, base::UniqueComInterface<IWbemServices> services)
        : com_(std::move(com)), services_(std::move(services)) {}

    std::optional<std::int64_t> Query(std::u16string_view devicePath) override {
        const auto instance = FindWmiInstanceForMonitor(L"SELECT InstanceName, CurrentBrightness FROM WmiMonitorBrightness",
                                                       devicePath);
        if (!instance) return std::nullopt;
        Variant value;
        if (FAILED(instance.Get()->Get(L"CurrentBrightness", 0, &value, nullptr, nullptr))) return std::nullopt;
        Variant converted;
        // Brings whatever number type the service used to VT_I4, so that lVal is the member to
        // read. A value that cannot be converted counts as no reading.
        if (FAILED(::VariantChangeType(&converted, &value, 0, VT_I4))) return std::nullopt;
        return converted.Get().lVal;
    }

    // Calls the method in WMI's usual steps: find the instance and its path, get the method's
    // input signature from the class, spawn a parameter object from it, fill that in and execute
    // on the path. A failure in any step gives false.
    bool Set(std::u16string_view devicePath, std::uint8_t percent) override {
        const auto instance = FindWmiInstanceForMonitor(L"SELECT * FROM WmiMonitorBrightnessMethods", devicePath);
        if (!instance) return false;
        Variant path;
        // ExecMethod addresses the instance by this path. The type test comes before bstrVal is
        // used, since a property without a value arrives as another type.
        if (FAILED(instance.Get()->Get(L"__PATH", 0, &path, nullptr, nullptr)) || path.Get().vt != VT_BSTR) return false;
        const Bstr className(L"WmiMonitorBrightnessMethods");
        const Bstr methodName(L"WmiSetBrightness");
        if (!className || !methodName) return false;
        base::UniqueComInterface<IWbemClassObject> classObject;
        // Method signatures belong to the class definition; GetMethod does not work on the
        // instance found above.
        if (FAILED(services_.Get()->GetObject(className.Get(), 0, nullptr, base::ComOut(classObject), nullptr)))
            return false;
        base::UniqueComInterface<IWbemClassObject> inDefinition;
        if (FAILED(classObject.Get()->GetMethod(methodName.Get(), 0, base::ComOut(inDefinition), nullptr))) return false;
        // GetMethod can succeed with a null signature, which is how it reports a method without
        // input parameters.
        if (!inDefinition) return false;  // tested after the statement that hands it over
        base::UniqueComInterface<IWbemClassObject> inParameters;
        if (FAILED(inDefinition.Get()->SpawnInstance(0, base::ComOut(inParameters)))) return false;
        Variant timeout;
        // The VARIANT type must suit the property: WMI carries 32-bit integers as VT_I4 and an
        // unsigned byte as VT_UI1, hence the different types for the two parameters.
        timeout.Get().vt = VT_I4;
        timeout.Get().lVal = 0;
        Variant brightness;
        brightness.Get().vt = VT_UI1;
        brightness.Get().bVal = percent;
        if (FAILED(inParameters.Get()->Put(L"Timeout", 0, &timeout, 0))) return false;
        if (FAILED(inParameters.Get()->Put(L"Brightness", 0, &brightness, 0))) return false;
        // Flags of 0 make the call wait for the method to finish. No output object is asked for,
        // so the HRESULT alone decides the answer.
        return SUCCEEDED(services_.Get()->ExecMethod(path.Get().bstrVal, methodName.Get(), 0, nullptr,
                                                     inParameters.Get(), nullptr, nullptr));
    }

private:
    using WmiObject = base::UniqueComInterface<IWbemClassObject>;

    // Walks the query's results and returns the first object whose InstanceName matches the device
    // path. An empty object stands for no match, a failed query and a timeout alike, and both
    // callers treat it as failure.
    WmiObject FindWmiInstanceForMonitor(const wchar_t* query, std::u16string_view devicePath) {
        const Bstr language(L"WQL");
        const Bstr text(query);
        if (!language || !text) return WmiObject();
        base::UniqueComInterface<IEnumWbemClassObject> objects;
        // Returning immediately means that the query may still be running here, so its errors can
        // first show up in Next. Forward-only is enough because the results are walked once.
        if (FAILED(services_.Get()->ExecQuery(language.Get(), text.Get(),
                                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                              base::ComOut(objects))))
            return WmiObject();
        for (;;) {
            // Declared inside the loop so that each rejected object is released before the next is
            // fetched.
            base::UniqueComInterface<IWbemClassObject> object;
            ULONG returned = 0;
            // Waits up to 5,000 ms for each object. A timeout is a success code with nothing
            // returned, so the count has to be tested along with the HRESULT.
            const HRESULT hr = objects.Get()->Next(5000, 1, base::ComOut(object), &returned);
            if (FAILED(hr) || returned == 0) return WmiObject();
            Variant name;
            // An instance without a text name is skipped; the ones after it can still match.
            if (FAILED(object.Get()->Get(L"InstanceName", 0, &name, nullptr, nullptr)) || name.Get().vt != VT_BSTR ||
                name.Get().bstrVal == nullptr)
                continue;
            // The length comes from the BSTR's own prefix, so no terminator is searched for.
            const std::wstring_view instance(name.Get().bstrVal, ::SysStringLen(name.Get().bstrVal));
            if (MatchWmiInstanceToDevicePath(base::AsUtf16(instance), devicePath)) return object;
        }
    }

    base::ComUninitializeGuard com_;  // first in, last out: the interfaces go before the apartment
    base::UniqueComInterface<IWbemServices> services_;
};

class Win32DisplaySystem final : public IDisplaySystem {
public:
    std::optional<std::uint32_t> PixelAt(input::ScreenPoint point) override {
        const HDC screen = ::GetDC(nullptr);
        if (screen == nullptr) return std::nullopt;
        // The DC is given back before the colour is judged, so the path for an invalid pixel
        // releases it too.
        const COLORREF color = ::GetPixel(screen, point.x, point.y);
        ::ReleaseDC(nullptr, screen);
        if (color == CLR_INVALID) return std::nullopt;
        return static_cast<std::uint32_t>(color);
    }
    input::MonitorHandle MonitorOfPoint(input::ScreenPoint point) override {
        // With this flag a point in a gap between monitors or off the desktop still gets a
        // monitor.
        return ::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    }
    app::MonitorGeometry GeometryOf(input::MonitorHandle monitor) override {
        return app::GetMonitorGeometry(ToMonitor(monitor));
    }
    std::vector<app::MonitorGeometry> Monitors() override { return app::EnumerateMonitors(); }
    std::vector<app::DisplayPathNames> DisplayPaths() override { return app::QueryDisplayPaths(); }
    std::u16string GdiDeviceName(input::MonitorHandle monitor) override {
        if (monitor == nullptr) return {};
        MONITORINFOEXW info{};
        // The size tells GetMonitorInfoW that it was given the extended structure; the device name
        // is filled in only for that one.
        info.cbSize = sizeof(info);
        if (!::GetMonitorInfoW(ToMonitor(monitor), &info)) return {};
        // Guarantees a terminator inside the array before it is read as text.
        info.szDevice[CCHDEVICENAME - 1] = L'\0';
        return base::ToUtf16(info.szDevice);
    }

    bool LoadMonitorConfigurationApi() override { return MonitorConfiguration().available; }
    // Asks for the count first because the second call fills an array of exactly that many
    // records. Only the handles are kept, not the descriptions. The caller owns them and must pass
    // them to ClosePhysicalMonitors.
    std::vector<PhysicalMonitorHandle> OpenPhysicalMonitors(input::MonitorHandle monitor) override {
        const MonitorConfigurationApi& api = MonitorConfiguration();
        if (!api.available) return {};
        DWORD count = 0;
        if (!api.count(ToMonitor(monitor), &count) || count == 0) return {};
        std::vector<PHYSICAL_MONITOR> records(count);
        if (!api.get(ToMonitor(monitor), count, records.data())) return {};
        std::vector<PhysicalMonitorHandle> handles;
        for (const PHYSICAL_MONITOR& record : records) handles.push_back(record.hPhysicalMonitor);
        return handles;
    }
    void ClosePhysicalMonitors(std::vector<PhysicalMonitorHandle>& monitors) override {
        const MonitorConfigurationApi& api = MonitorConfiguration();
        if (api.available && !monitors.empty()) {
            std::vector<PHYSICAL_MONITOR> records(monitors.size());
            // DestroyPhysicalMonitors takes whole records, so they are rebuilt around the handles
            // with the descriptions left zero.
            for (std::size_t i = 0; i < monitors.size(); ++i) records[i].hPhysicalMonitor = monitors[i];
            api.destroy(static_cast<DWORD>(records.size()), records.data());
        }
        // Cleared whatever the call above returned, so that closed handles are not left in the
        // caller's list.
        monitors.clear();
    }
    std::optional<RawBrightness> ReadBrightness(PhysicalMonitorHandle monitor) override {
        const MonitorConfigurationApi& api = MonitorConfiguration();
        DWORD minimum = 0, current = 0, maximum = 0;
        // The order minimum, current, maximum is the same in the function's parameters and in
        // RawBrightness, whose fields are filled by position.
        if (!api.available || !api.getBrightness(monitor, &minimum, &current, &maximum)) return std::nullopt;
        return RawBrightness{minimum, current, maximum};
    }
    bool WriteBrightness(PhysicalMonitorHandle monitor, std::uint32_t raw) override {
        const MonitorConfigurationApi& api = MonitorConfiguration();
        // The flag is tested first, so an unresolved pointer is never called.
        return api.available && api.setBrightness(monitor, raw);
    }

    std::unique_ptr<IWmiBrightnessSession> ConnectWmiRoot() override {
        // Comes before any interface so that it is destroyed after them on the early returns. An
        // apartment belongs to its thread, so the session has to be used and destroyed on the
        // thread that connected, as WmiBrightness does with its local.
        base::ComUninitializeGuard com = base::ComUninitializeGuard::SingleThreaded();
        base::UniqueComInterface<IWbemLocator> locator;
        if (FAILED(::CoCreateInstance(kWbemLocator, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                                      base::ComOut(locator))))
            return nullptr;
        const Bstr space(L"ROOT\\WMI");
        if (!space) return nullptr;
        base::UniqueComInterface<IWbemServices> services;
        if (FAILED(locator.Get()->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                                base::ComOut(services))))
            return nullptr;
        // Sets the security for calls through this proxy; the impersonation level lets the service
        // act as the calling user.
        if (FAILED(::CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                       RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)))
            return nullptr;
        // The guard moves into the session along with the interface, so COM stays up for as long
        // as the session lives.
        return std::make_unique<WmiBrightnessSession>(std::move(com), std::move(services));
    }
};

}  // namespace

// One stateless object for the process; what is shared behind it is the table of resolved
// functions.
IDisplaySystem& PlatformDisplaySystem() {
    static Win32DisplaySystem display;
    return display;
}

}  // namespace vn::scripting
