// A translation file planted to show that the translation checks stop the build. Compiled on its own
// by the tests: as it stands it builds; each VN_PLANT_* define breaks it one way. 8320 and 8321 are
// ClipboardClear's description and result text; 19904 is StringUrlDecode's description, whose "%20"
// reads as an insert a translation must keep.
#include "Scripting/Documentation/TranslationChecks.h"

namespace planted {

using vn::scripting::documentation::Translation;
using vn::scripting::documentation::Utf8Fingerprint;
using vn::scripting::documentation::EnglishTextAt;

constexpr Translation kPlanted[] = {
    {},
#if defined(VN_PLANT_UNUSED_ID)
    VN_DOC_TRANSLATION(8330, Utf8Fingerprint(EnglishTextAt(8320)), "Leert die Zwischenablage.")
#elif defined(VN_PLANT_REPEATED_ID)
    VN_DOC_TRANSLATION(8320, Utf8Fingerprint(EnglishTextAt(8320)), "Leert die Zwischenablage.")
    VN_DOC_TRANSLATION(8320, Utf8Fingerprint(EnglishTextAt(8320)), "Leert sie.")
#elif defined(VN_PLANT_EMPTY_TEXT)
    VN_DOC_TRANSLATION(8320, Utf8Fingerprint(EnglishTextAt(8320)), "")
#elif defined(VN_PLANT_LOST_INSERT)
    VN_DOC_TRANSLATION(19904, Utf8Fingerprint(EnglishTextAt(19904)), "Dekodiert Prozent-Escapes wie %C3%A9.")
#elif defined(VN_PLANT_STALE_FINGERPRINT)
    VN_DOC_TRANSLATION(8320, 0x12345678, "Leert die Zwischenablage.")
#else
    VN_DOC_TRANSLATION(8320, Utf8Fingerprint(EnglishTextAt(8320)), "Leert die Zwischenablage.")
    VN_DOC_TRANSLATION(8321, Utf8Fingerprint(EnglishTextAt(8321)), "true, wenn sie geleert wurde.")
#endif
};
VN_CHECK_DOC_TRANSLATIONS(kPlanted, "planted");

}  // namespace planted
