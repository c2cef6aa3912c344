#pragma once
// The one power request that keeps both the display and the system awake while a script asked for it.
// The power calls are a table fixed at construction, so tests replace the platform's whole.
//
// Thread: any; every field is under the mutex. Set runs on script threads, IsActive also on the main
// thread (tray refresh), ClearForShutdown on the main thread.
#include <mutex>
#include <string>
#include <string_view>

#include "App/Services/IKeepAwakeRequest.h"

namespace vn::app {

struct KeepAwakePowerCalls {
    // A request carrying the reason; null when Windows refused it.
    void* (*create)(std::u16string_view reason) = nullptr;
    bool (*set)(void* request, int requestType) = nullptr;
    bool (*clear)(void* request, int requestType) = nullptr;
    void (*close)(void* request) = nullptr;
    // The reason handed to Windows; empty when not given.
    std::u16string (*reason)() = nullptr;
};

inline constexpr int kDisplayRequired = 0;
inline constexpr int kSystemRequired = 1;

class KeepAwakeRequest final : public IKeepAwakeRequest {
public:
    explicit KeepAwakeRequest(KeepAwakePowerCalls calls) : calls_(calls) {}
    ~KeepAwakeRequest() override;
    KeepAwakeRequest(const KeepAwakeRequest&) = delete;
    KeepAwakeRequest& operator=(const KeepAwakeRequest&) = delete;

    bool Set(bool on) override;
    bool IsActive() const override;
    void ClearForShutdown() override;

private:
    void DropLocked();

    mutable std::mutex mutex_;
    const KeepAwakePowerCalls calls_;
    void* request_ = nullptr;
    bool shutDown_ = false;
};

}  // namespace vn::app
