// Linguistic casing through LCMapStringEx, in the named locale or the user's default one.
#include <windows.h>

#include <climits>
#include <string>

#include "Base/Win32/WideText.h"
#include "Settings/CaseMapper.h"

namespace vn::config {
namespace {

class Win32CaseMapper final : public ICaseMapper {
public:
    std::size_t Map(CaseMapping mapping, LocaleName locale, std::u16string_view source,
                    std::span<char16_t> destination) const override {
        if (source.empty() || source.size() > INT_MAX || destination.size() > INT_MAX) return 0;
        // The locale name must be terminated; a copy also keeps a view of a longer text safe.
        std::wstring localeName;
        if (locale) localeName = base::ToWide(*locale);
        const DWORD flags = LCMAP_LINGUISTIC_CASING | (mapping == CaseMapping::Upper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE);
        const int written = ::LCMapStringEx(locale ? localeName.c_str() : LOCALE_NAME_USER_DEFAULT, flags,
                                            base::AsWide(source).data(), static_cast<int>(source.size()),
                                            destination.empty() ? nullptr : reinterpret_cast<LPWSTR>(destination.data()),
                                            static_cast<int>(destination.size()), nullptr, nullptr, 0);
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    }
};

}  // namespace

const ICaseMapper& PlatformCaseMapper() {
    static const Win32CaseMapper mapper;
    return mapper;
}

}  // namespace vn::config
