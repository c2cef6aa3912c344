#pragma once
// The only system reads a dry run makes besides the DateTime clock (scripting::CurrentClock): the
// keyboard layout of the calling thread, the culture name of a language and a linguistic search that
// ignores case. They only read; the sandbox never reaches the real windows, input or clipboard through
// them.
//
// The Windows build asks the system; the native build stands in (layout 0x04090409, "en-US" alone, an
// invariant case fold). Tests select one for the whole process with ScopedSandboxPlatformOverride.
//
// Thread: any.
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::sandbox {

class ISandboxPlatform {
public:
    virtual ~ISandboxPlatform() = default;
    // The calling thread's keyboard layout handle, as a number.
    virtual std::uint64_t CallingThreadKeyboardLayout() const = 0;
    // Whether the part occurs in the text, compared linguistically without regard to case. Both texts
    // are non-empty: the callers decide the empty cases first.
    virtual bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) const = 0;
    // The culture name ("en-US") of a language id other than 0; empty when the system has none for it.
    virtual std::u16string CultureNameOfLanguage(std::uint16_t languageId) const = 0;
};

// A test's override, else the platform's.
const ISandboxPlatform& CurrentSandboxPlatform();
const ISandboxPlatform& PlatformSandboxReads();

class ScopedSandboxPlatformOverride {
public:
    explicit ScopedSandboxPlatformOverride(const ISandboxPlatform& platform);
    ScopedSandboxPlatformOverride(const ScopedSandboxPlatformOverride&) = delete;
    ScopedSandboxPlatformOverride& operator=(const ScopedSandboxPlatformOverride&) = delete;
    ~ScopedSandboxPlatformOverride();

private:
    const ISandboxPlatform* previous_;
};

}  // namespace vn::sandbox
