// Arbitrary text through the arithmetic evaluator, in the invariant format and in the user's format of
// a preset culture: the answer is an Integer or a finite Real, or one of the six error codes with a
// position no further than one past the end; a text over the limit is TooLong; the same text gives the
// same answer again.
//
// Layout: byte 0 picks the format (bit 0 invariant, bits 1-2 the culture of the user's format) and
// bit 3 the text's encoding: raw UTF-16, or one unit per byte where ASCII stays itself and bytes from
// 0x80 pick the units arithmetic texts meet beside ASCII (typographic signs, spaces, native digits).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "Base/Text/Utf.h"
#include "Builtins/Math/ArithmeticEvaluator.h"
#include "Builtins/String/Culture.h"
#include "Builtins/String/NumberText.h"

namespace {

using namespace vn::scripting;

constexpr char16_t kSpecialUnits[] = {
    u'\u00D7', u'\u00F7', u'\u2212', u'\u00A0', u'\u202F', u'\u3000', u'\u0085', u'\u2009',
    u'\u0966', u'\u0967', u'\u0969', u'\u096F', u'\u0660', u'\u0665', u'\uFF08',
    char16_t{0xD83D},  // a lone high surrogate
};

const PresetCulture& CultureFor(std::uint8_t bits) {
    switch (bits & 3) {
        case 0: return PresetCulture::EnglishUnitedStates();
        case 1: return PresetCulture::German();
        case 2: return PresetCulture::French();
        default: return PresetCulture::Hindi();
    }
}

[[noreturn]] void Fail(const char* what, std::u16string_view text, const ArithmeticResult& result) {
    const std::string utf8 = vn::base::Utf16ToUtf8(text.substr(0, 200));
    std::fprintf(stderr, "arithmetic: %s (code %d, position %llu)\n--- text ---\n%s\n", what,
                 static_cast<int>(result.error), static_cast<unsigned long long>(result.errorPosition), utf8.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    std::u16string text;
    if (flags & 8) {
        for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    } else {
        for (std::size_t i = 1; i < size; ++i)
            text.push_back(data[i] < 0x80 ? char16_t{data[i]} : kSpecialUnits[data[i] % std::size(kSpecialUnits)]);
    }

    const ScopedCultureOverride culture(CultureFor(flags >> 1));
    const CultureNumberFormat format = (flags & 1) ? MakeInvariantNumberFormat() : MakeUserNumberFormat();
    const ArithmeticResult result = EvaluateExpression(text, format);

    switch (result.error) {
        case ArithmeticError::None:
            if (result.value.IsReal() && !std::isfinite(result.value.AsReal())) Fail("a Real that is not finite", text, result);
            if (!result.value.IsInteger() && !result.value.IsReal()) Fail("a value that is no number", text, result);
            break;
        case ArithmeticError::NotArithmetic:
            if (result.errorPosition == 0) Fail("NotArithmetic without a position", text, result);
            break;
        case ArithmeticError::Empty:
        case ArithmeticError::TooLong:
        case ArithmeticError::TooDeep:
        case ArithmeticError::DivideByZero:
        case ArithmeticError::OutOfRange: break;
        default: Fail("a code outside the six", text, result);
    }
    if (result.errorPosition > text.size() + 1) Fail("a position past the end", text, result);
    if ((text.size() > kMaxExpressionLength) != (result.error == ArithmeticError::TooLong))
        Fail("TooLong does not match the length", text, result);

    const ArithmeticResult again = EvaluateExpression(text, format);
    if (again.error != result.error || again.errorPosition != result.errorPosition || !(again.value == result.value))
        Fail("the same text gave another answer", text, result);
    return 0;
}
