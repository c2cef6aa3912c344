#include <windows.h>

#include "Base/Win32/WideText.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Sandbox/SandboxPlatform.h"

namespace vn::sandbox {
namespace {

class Win32SandboxReads final : public ISandboxPlatform {
public:
    std::uint64_t CallingThreadKeyboardLayout() const override {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(::GetKeyboardLayout(0)));
    }
    bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) const override {
        // The invariant locale (null) with linguistic casing: the same answer on every user's machine.
        return ::FindNLSStringEx(nullptr, FIND_FROMSTART | LINGUISTIC_IGNORECASE, base::AsWide(text).data(),
                                 static_cast<int>(text.size()), base::AsWide(part).data(), static_cast<int>(part.size()),
                                 nullptr, nullptr, nullptr, 0) >= 0;
    }
    std::u16string CultureNameOfLanguage(std::uint16_t languageId) const override {
        // The system's own input platform, never a test's stand-in: this is a read of the locale tables.
        return scripting::PlatformInputPlatform().LcidToLocaleName(languageId);
    }
};

}  // namespace

const ISandboxPlatform& PlatformSandboxReads() {
    static const Win32SandboxReads reads;
    return reads;
}

}  // namespace vn::sandbox
