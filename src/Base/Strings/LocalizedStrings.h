#pragma once
// The process-wide text service: the user interface language, loading a text by id in that language
// with its fallbacks (nearest shipped language, then English, then the caller's default), system
// error texts and language-specific files. Safe on any thread.
// The Windows build reads the executable's string tables; the native build has no resources and
// answers every load with the default text.
#include <cstdint>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"

namespace vn::base {

// maxChars bounds a loaded text to maxChars - 1 units; the default text is returned whole.
std::u16string LoadLocalizedString(unsigned id, std::u16string_view defaultText, int maxChars = 1024);
// The default is the id's English text.
std::u16string LoadLocalizedString(StringId id, int maxChars = 1024);

// Always selects a language: an empty name takes the user's default UI language, a name that is no
// culture selects en-US.
void SelectUiLanguage(std::u16string_view localeName);
// Selects the culture only when a shipped table serves its primary language; false changes nothing.
bool TrySelectUiLanguage(std::u16string_view localeName);
// Never empty.
std::u16string GetUiLocaleName();
std::uint16_t GetUiLanguageId();

// The system's text for a Win32 error code without trailing line breaks; empty when there is none.
std::u16string GetSystemErrorText(std::uint32_t code);

// The file <folder>\<prefix><culture><suffix> that best fits the UI language; empty when none.
std::u16string FindLocalizedFile(std::u16string_view folder, std::u16string_view prefix, std::u16string_view suffix);

}  // namespace vn::base
