// Every documentation translation file is checked here at compile time, by the GCC builds (the
// Windows build also puts the same files into the string tables): each on its own, and against its
// culture's program texts for the interface elements it names.
#include "Base/Strings/TranslationChecks.h"
#include "Scripting/Documentation/InterfaceNames.h"
#include "Scripting/Documentation/TranslationChecks.h"

namespace vn::scripting::documentation {
namespace {

// The empty first row must stay: the checks drop one row unconditionally, so without it the first
// real translation would go unchecked.
constexpr Translation karSA[] = {
    {},
#include "Resources/Strings/Docs/ar-SA.def"
};
// The same culture's program texts, needed only as the source of the element names its
// documentation must use.
constexpr base::translation::Row karSAProgram[] = {
    {},
#include "Resources/Strings/ar-SA.def"
};
// The name check below finds rows by binary search, so it relies on the ascending ids asserted
// here.
VN_CHECK_DOC_TRANSLATIONS(karSA, "ar-SA");
VN_CHECK_DOC_INTERFACE_NAMES(karSA, karSAProgram, "ar-SA");

constexpr Translation kdeDE[] = {
    {},
#include "Resources/Strings/Docs/de-DE.def"
};
constexpr base::translation::Row kdeDEProgram[] = {
    {},
#include "Resources/Strings/de-DE.def"
};
// These checks walk only the rows present, so a culture may leave ids untranslated and still
// build.
VN_CHECK_DOC_TRANSLATIONS(kdeDE, "de-DE");
VN_CHECK_DOC_INTERFACE_NAMES(kdeDE, kdeDEProgram, "de-DE");

constexpr Translation kesMX[] = {
    {},
#include "Resources/Strings/Docs/es-MX.def"
};
constexpr base::translation::Row kesMXProgram[] = {
    {},
#include "Resources/Strings/es-MX.def"
};
VN_CHECK_DOC_TRANSLATIONS(kesMX, "es-MX");
// One id may have several pairs: UtilityPrint's description must contain both the User and the
// Script tab names.
VN_CHECK_DOC_INTERFACE_NAMES(kesMX, kesMXProgram, "es-MX");

constexpr Translation kfrFR[] = {
    {},
#include "Resources/Strings/Docs/fr-FR.def"
};
constexpr base::translation::Row kfrFRProgram[] = {
    {},
#include "Resources/Strings/fr-FR.def"
};
VN_CHECK_DOC_TRANSLATIONS(kfrFR, "fr-FR");
// Only a name's first letter may differ in case: É (U+00C9) folds to é (U+00E9) by adding 0x20;
// later letters must match exactly.
VN_CHECK_DOC_INTERFACE_NAMES(kfrFR, kfrFRProgram, "fr-FR");

constexpr Translation kjaJP[] = {
    {},
#include "Resources/Strings/Docs/ja-JP.def"
};
constexpr base::translation::Row kjaJPProgram[] = {
    {},
#include "Resources/Strings/ja-JP.def"
};
VN_CHECK_DOC_TRANSLATIONS(kjaJP, "ja-JP");
// Kana and kanji are not key name units, so a key combination ends where adjoining Japanese text
// begins.
VN_CHECK_DOC_INTERFACE_NAMES(kjaJP, kjaJPProgram, "ja-JP");

constexpr Translation kkoKR[] = {
    {},
#include "Resources/Strings/Docs/ko-KR.def"
};
constexpr base::translation::Row kkoKRProgram[] = {
    {},
#include "Resources/Strings/ko-KR.def"
};
VN_CHECK_DOC_TRANSLATIONS(kkoKR, "ko-KR");
VN_CHECK_DOC_INTERFACE_NAMES(kkoKR, kkoKRProgram, "ko-KR");

constexpr Translation kptBR[] = {
    {},
#include "Resources/Strings/Docs/pt-BR.def"
};
constexpr base::translation::Row kptBRProgram[] = {
    {},
#include "Resources/Strings/pt-BR.def"
};
VN_CHECK_DOC_TRANSLATIONS(kptBR, "pt-BR");
VN_CHECK_DOC_INTERFACE_NAMES(kptBR, kptBRProgram, "pt-BR");

constexpr Translation kruRU[] = {
    {},
#include "Resources/Strings/Docs/ru-RU.def"
};
constexpr base::translation::Row kruRUProgram[] = {
    {},
#include "Resources/Strings/ru-RU.def"
};
VN_CHECK_DOC_TRANSLATIONS(kruRU, "ru-RU");
// Cyrillic folds by two offsets: А to Я add 0x20, while Ё (U+0401) adds 0x50 to reach ё (U+0451).
VN_CHECK_DOC_INTERFACE_NAMES(kruRU, kruRUProgram, "ru-RU");

constexpr Translation kzhCN[] = {
    {},
#include "Resources/Strings/Docs/zh-CN.def"
};
constexpr base::translation::Row kzhCNProgram[] = {
    {},
#include "Resources/Strings/zh-CN.def"
};
VN_CHECK_DOC_TRANSLATIONS(kzhCN, "zh-CN");
// If the program rows lack an element's id, its English name is what the translated documentation
// must contain.
VN_CHECK_DOC_INTERFACE_NAMES(kzhCN, kzhCNProgram, "zh-CN");

}  // namespace
}  // namespace vn::scripting::documentation
