#pragma once
// What the GestureProfile builtins need of the application shell: the active profile's id, which the
// shell holds process-wide, and the switch request it carries out on its main thread (and records so
// that the next start restores it). The null host stands in until the shell registers its own: no
// profile is active and no switch can be requested.
//
// Thread: any run thread.
#include <string>

namespace vn::scripting {

class IGestureProfileBuiltinHost {
public:
    virtual ~IGestureProfileBuiltinHost() = default;
    // A copy taken under the shell's lock; empty for none. UTF-8, compared byte by byte.
    virtual std::string ActiveProfileId() = 0;
    // False when there is no main window, when a non-empty id names no profile of the published
    // settings, or when the request could not be posted.
    virtual bool PostSwitch(std::string profileIdUtf8) = 0;
};

class NullGestureProfileBuiltinHost final : public IGestureProfileBuiltinHost {
public:
    std::string ActiveProfileId() override { return {}; }
    bool PostSwitch(std::string) override { return false; }
};

// The registered host must outlive every run; null restores the null host.
void SetGestureProfileBuiltinHost(IGestureProfileBuiltinHost* host) noexcept;
IGestureProfileBuiltinHost& GestureProfileBuiltinHost() noexcept;

}  // namespace vn::scripting
