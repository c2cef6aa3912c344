// Documentation and program texts planted to show that a documentation text must name the interface
// as the program texts do. Compiled on its own by the tests: as it stands it builds; each VN_PLANT_*
// define leaves an English interface name in a German text. 10336 is EngineExit's description (the
// tray menu's Exit), 11904 MacroRecordTemporary's (the stop key), 15616 UIClearPrintLog's (the
// console's User tab).
#include "Scripting/Documentation/InterfaceNames.h"

namespace planted {

using vn::base::translation::Row;
using vn::scripting::documentation::EnglishTextAt;
using vn::scripting::documentation::Translation;
using vn::scripting::documentation::Utf8Fingerprint;

// Only the rows the pairs look up; the & key and a name that begins a sentence are matched as shown.
constexpr Row kProgram[] = {
    {},
    VN_TRANSLATION(TrayMenuExit, 105, 0, "&Beenden")
    VN_TRANSLATION(ConsoleTabUser, 167, 0, "Benutzer")
    VN_TRANSLATION(MacroRecordingStartText, 398, 0, "Die Makroaufzeichnung beginnt gleich. Drücken Sie Strg+Pause, um sie zu beenden.")
};

constexpr Translation kDocs[] = {
    {},
#if defined(VN_PLANT_ENGLISH_MENU_ITEM)
    VN_DOC_TRANSLATION(10336, Utf8Fingerprint(EnglishTextAt(10336)), "Beendet das Programm auf normalem Weg, wie der Befehl Exit im Menü des Infobereichs.")
#else
    VN_DOC_TRANSLATION(10336, Utf8Fingerprint(EnglishTextAt(10336)), "Beendet das Programm auf normalem Weg, wie „Beenden“ im Menü des Infobereichs.")
#endif
#if defined(VN_PLANT_ENGLISH_STOP_KEY)
    VN_DOC_TRANSLATION(11904, Utf8Fingerprint(EnglishTextAt(11904)), "Zeichnet auf, bis der Benutzer Ctrl+Break drückt.")
#else
    VN_DOC_TRANSLATION(11904, Utf8Fingerprint(EnglishTextAt(11904)), "Zeichnet auf, bis der Benutzer Strg+Pause drückt.")
#endif
#if defined(VN_PLANT_ENGLISH_TAB_NAME)
    VN_DOC_TRANSLATION(15616, Utf8Fingerprint(EnglishTextAt(15616)), "Leert die Registerkarte User der Diagnosekonsole.")
#else
    VN_DOC_TRANSLATION(15616, Utf8Fingerprint(EnglishTextAt(15616)), "benutzer: leert diese Registerkarte der Diagnosekonsole.")
#endif
};
VN_CHECK_DOC_TRANSLATIONS(kDocs, "planted");
VN_CHECK_DOC_INTERFACE_NAMES(kDocs, kProgram, "planted");

}  // namespace planted
