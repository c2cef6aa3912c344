#pragma once
// The corrections of autocorrect.txt in memory: one UTF-8 text buffer and a vector of 8-byte records
// sorted by lookup key (the typo's lower-case form in the list's locale) and then by typo, so that the
// keyboard hook finds a typed word by bisection at each word end. Immutable once loaded and shared by
// shared pointer between the hook, the input event worker and the typing threads.
//
// Thread: any (immutable after Load).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Input/TypedText/CharacterTypes.h"
#include "Settings/CaseMapper.h"

namespace vn::input {

class AutocorrectList;

struct AutocorrectLoadResult {
    std::shared_ptr<const AutocorrectList> list;  // none when no line gave an entry
    std::uint32_t rejectedLines = 0;
    std::uint32_t firstRejectedLine = 0;  // 1-based; 0 when none
};

// 0 the typo as stored, 1 capitalized, 2 upper case.
enum class CorrectionCaseForm : std::uint8_t { AsStored = 0, Capitalized = 1, Upper = 2 };

struct AutocorrectLookupHit {
    std::uint32_t entry = 0;
    CorrectionCaseForm caseForm = CorrectionCaseForm::AsStored;
    bool operator==(const AutocorrectLookupHit&) const = default;
};

// What the list needs of the platform: case mapping, character classes and the locale to map in.
struct AutocorrectTextServices {
    const config::ICaseMapper* mapper = nullptr;
    const ICharacterTypes* types = nullptr;
    std::u16string localeName;  // empty: the current user's locale
};
AutocorrectTextServices PlatformAutocorrectTextServices();

class AutocorrectList {
public:
    static constexpr std::size_t kMaxEntries = 100000;

    struct Entry {
        std::uint32_t offset = 0;
        std::uint8_t typoBytes = 0;
        std::uint8_t keyFlags = 0;  // kKeyIsTypo, kKeyWithLength, or 0: a key of the typo's length first
        std::uint16_t correctionBytes = 0;
    };
    static constexpr std::uint8_t kKeyIsTypo = 1;
    static constexpr std::uint8_t kKeyWithLength = 2;

    static AutocorrectLoadResult Load(std::string_view fileBytes);
    static AutocorrectLoadResult Load(std::string_view fileBytes, AutocorrectTextServices services);

    std::optional<AutocorrectLookupHit> Lookup(std::u16string_view word, bool followCase) const;
    // The correction in the case form; empty for an index out of range.
    std::u16string GetCorrection(std::uint32_t entry, CorrectionCaseForm caseForm) const;
    // Code points of GetCorrection; 0 for an index out of range or an empty result.
    std::size_t CountCorrectionCodePoints(std::uint32_t entry, CorrectionCaseForm caseForm) const;

    std::size_t Size() const noexcept { return entries_.size(); }
    std::size_t LongestTypoUnits() const noexcept { return longestTypoUnits_; }
    std::string_view Typo(std::uint32_t entry) const;
    std::string_view Correction(std::uint32_t entry) const;
    std::string_view Key(std::uint32_t entry) const;
    const std::u16string& LocaleName() const noexcept { return localeName_; }
    const ICharacterTypes& CharacterTypes() const noexcept { return *types_; }

private:
    AutocorrectList() = default;
    config::LocaleName Locale() const;
    // The lookup key of `text` into `out` (UTF-8); false when a mapping or conversion fails.
    bool ComputeKey(std::u16string_view text, std::string& out) const;
    void SortAndDeduplicate();

    std::string text_;
    std::vector<Entry> entries_;
    std::size_t longestTypoUnits_ = 0;
    std::u16string localeName_;
    const config::ICaseMapper* mapper_ = nullptr;
    const ICharacterTypes* types_ = nullptr;
};

}  // namespace vn::input
