#pragma once
// Linguistic, locale-aware case mapping of UTF-16 text: the platform service behind the case forms of
// text-expansion patterns, the autocorrect list and the typing builtins. Windows maps with
// LCMapStringEx and LCMAP_LINGUISTIC_CASING; the native build has a small stand-in (see
// Settings/Native/), enough for the portable algorithms' tests.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace vn::config {

enum class CaseMapping : unsigned char { Upper, Lower };

// A locale given by name ("tr-TR"); no name means the user's default locale.
using LocaleName = std::optional<std::u16string_view>;

class ICaseMapper {
public:
    virtual ~ICaseMapper() = default;
    // Maps `source` into `destination` and returns the number of units written. With an empty
    // destination it returns the number of units the result needs. 0 means failure, including a
    // destination too small for the result. Never reads or writes outside the two spans.
    virtual std::size_t Map(CaseMapping mapping, LocaleName locale, std::u16string_view source,
                            std::span<char16_t> destination) const = 0;
};

// Fails every mapping, so every caller falls back to the unchanged text.
class NullCaseMapper final : public ICaseMapper {
public:
    std::size_t Map(CaseMapping, LocaleName, std::u16string_view, std::span<char16_t>) const override { return 0; }
};

// The process's mapper; provided by each build's platform library. Safe on any thread.
const ICaseMapper& PlatformCaseMapper();

}  // namespace vn::config
