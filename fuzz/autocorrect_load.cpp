// autocorrect.txt bytes loaded into the list:
//   - the records are sorted by key and then typo, byte-wise;
//   - no two records share a typo;
//   - every kept typo is found again by Lookup (without case following) and gives its own record or
//     one with the same typo;
//   - the rejected count never exceeds the number of lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Input/Autocorrect/AutocorrectLine.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "autocorrect_load: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vn::input;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AutocorrectLoadResult result = AutocorrectList::Load(bytes);
    std::size_t lines = 1;
    for (const char c : bytes) lines += c == '\n' ? 1 : 0;
    if (result.rejectedLines > lines) Fail("more rejected lines than lines");
    if ((result.rejectedLines == 0) != (result.firstRejectedLine == 0)) Fail("first rejected line disagrees");
    if (!result.list) return 0;
    const AutocorrectList& list = *result.list;
    for (std::uint32_t i = 0; i + 1 < list.Size(); ++i) {
        const int byKey = list.Key(i).compare(list.Key(i + 1));
        if (byKey > 0 || (byKey == 0 && list.Typo(i).compare(list.Typo(i + 1)) >= 0)) Fail("records out of order");
    }
    for (std::uint32_t i = 0; i < list.Size(); ++i) {
        const auto typo = DecodeStrictUtf8(list.Typo(i));
        if (!typo) Fail("a kept typo is not UTF-8");
        const auto hit = list.Lookup(*typo, false);
        if (!hit || list.Typo(hit->entry) != list.Typo(i)) Fail("a kept typo is not found");
        if (list.GetCorrection(i, CorrectionCaseForm::AsStored).empty()) Fail("an empty correction");
    }
    return 0;
}
