/*
 * Answers the sandbox's few platform questions from constants and a case fold, through one shared
 * stateless object.
 */
#include <string>

#include "Input/CaseFoldInvariant.h"
#include "Sandbox/SandboxPlatform.h"

namespace vn::sandbox {
namespace {

// US English only, and an invariant fold in place of the system's linguistic comparison.
class NativeSandboxReads final : public ISandboxPlatform {
public:
    std::uint64_t CallingThreadKeyboardLayout() const override { return 0x04090409; }
    // Folds both sides and then compares unit by unit; an empty part is found in every text.
    bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) const override {
        return Folded(text).find(Folded(part)) != std::u16string::npos;
    }
    // The one language known is the low word of the layout above; others give an empty name.
    std::u16string CultureNameOfLanguage(std::uint16_t languageId) const override {
        return languageId == 0x0409 ? u"en-US" : u"";
    }

private:
    static std::u16string Folded(std::u16string_view text) {
        std::u16string folded(text.size(), u'\0');
        (void)input::FoldCaseInvariantInto(text, folded);
        return folded;
    }
};

}  // namespace

const ISandboxPlatform& PlatformSandboxReads() {
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const NativeSandboxReads reads;
    return reads;
}

}  // namespace vn::sandbox
