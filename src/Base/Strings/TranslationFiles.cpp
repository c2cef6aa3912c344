// Every program-text translation file is checked here at compile time, in both builds (the Windows
// build also puts the same files into the string tables).
#include "Base/Strings/TranslationChecks.h"

namespace vn::base::translation {
namespace {

constexpr Row karSA[] = {
    {},
#include "Resources/Strings/ar-SA.def"
};
VN_CHECK_TRANSLATIONS(karSA, "ar-SA");

constexpr Row kdeDE[] = {
    {},
#include "Resources/Strings/de-DE.def"
};
VN_CHECK_TRANSLATIONS(kdeDE, "de-DE");

constexpr Row kesMX[] = {
    {},
#include "Resources/Strings/es-MX.def"
};
VN_CHECK_TRANSLATIONS(kesMX, "es-MX");

constexpr Row kfrFR[] = {
    {},
#include "Resources/Strings/fr-FR.def"
};
VN_CHECK_TRANSLATIONS(kfrFR, "fr-FR");

constexpr Row kjaJP[] = {
    {},
#include "Resources/Strings/ja-JP.def"
};
VN_CHECK_TRANSLATIONS(kjaJP, "ja-JP");

constexpr Row kkoKR[] = {
    {},
#include "Resources/Strings/ko-KR.def"
};
VN_CHECK_TRANSLATIONS(kkoKR, "ko-KR");

constexpr Row kptBR[] = {
    {},
#include "Resources/Strings/pt-BR.def"
};
VN_CHECK_TRANSLATIONS(kptBR, "pt-BR");

constexpr Row kruRU[] = {
    {},
#include "Resources/Strings/ru-RU.def"
};
VN_CHECK_TRANSLATIONS(kruRU, "ru-RU");

constexpr Row kzhCN[] = {
    {},
#include "Resources/Strings/zh-CN.def"
};
VN_CHECK_TRANSLATIONS(kzhCN, "zh-CN");

}  // namespace
}  // namespace vn::base::translation
