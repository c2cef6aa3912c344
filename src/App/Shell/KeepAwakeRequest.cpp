/*
 * Holds at most one power request for system and display, made and released under the mutex.
 * Set(true) creates it, while Set(false), ClearForShutdown and the destructor drop it.
 */
#include "App/Shell/KeepAwakeRequest.h"

namespace vn::app {

KeepAwakeRequest::~KeepAwakeRequest() {
    std::lock_guard lock(mutex_);
    DropLocked();
}

// The caller holds mutex_; without a request this does nothing, so repeated drops are harmless.
void KeepAwakeRequest::DropLocked() {
    if (request_ == nullptr) return;
    calls_.clear(request_, kSystemRequired);
    calls_.clear(request_, kDisplayRequired);
    calls_.close(request_);
    request_ = nullptr;
}

bool KeepAwakeRequest::Set(bool on) {
    std::lock_guard lock(mutex_);
    if (!on) {
        DropLocked();
        return true;
    }
    if (request_ != nullptr) return true;
    if (shutDown_) return false;
    const std::u16string reason = calls_.reason != nullptr ? calls_.reason() : std::u16string{};
    void* request = calls_.create(reason);
    if (request == nullptr) return false;
    if (!calls_.set(request, kDisplayRequired)) {
        calls_.close(request);
        return false;
    }
    if (!calls_.set(request, kSystemRequired)) {
        calls_.clear(request, kDisplayRequired);
        calls_.close(request);
        return false;
    }
    // Stored only after both set calls succeeded; a failure above undoes its own steps and leaves
    // request_ null.
    request_ = request;
    return true;
}

bool KeepAwakeRequest::IsActive() const {
    std::lock_guard lock(mutex_);
    return request_ != nullptr;
}

void KeepAwakeRequest::ClearForShutdown() {
    std::lock_guard lock(mutex_);
    DropLocked();
    // Nothing resets this, so a later Set(true) returns false.
    shutDown_ = true;
}

}  // namespace vn::app
