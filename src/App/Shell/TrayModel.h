#pragma once
// What the notification-area icon shows and offers, decided from the program's state: the tray state
// (picture and tooltip), the tooltip text with its overlays, and the tray menu as a list of items. The
// Win32 layer turns these into Shell_NotifyIconW calls and an HMENU; everything here is plain values.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Strings/StringId.h"

namespace vn::app {

enum class TrayState : std::uint32_t {
    Active = 0,
    Disabled = 3,            // disabled by the user, or suspended by an application group (text = reason)
    Training = 4,
    RecordingMacro = 5,
    SafeMode = 6,
    GlobalActionsOff = 7,    // the Global Actions group is disabled
    NoGlobalActions = 8,     // the foreground window's group gets no Global Actions (text = group name)
};

// The icon groups of the executable that picture the states.
inline constexpr int kTrayIconActive = 200;
inline constexpr int kTrayIconRecording = 201;
inline constexpr int kTrayIconAttention = 202;  // training, Global Actions off or absent
inline constexpr int kTrayIconDisabled = 203;   // disabled, suspended, Safe Mode

// A notification-area tooltip holds 127 units and its terminating zero.
inline constexpr std::size_t kTrayTooltipUnits = 127;

struct TrayStateInputs {
    bool safeMode = false;
    std::uint32_t enabledState = 0;  // 0 enabled, 1 disabled by the user, 2 suspended, 3 next press let through
    bool macroRecording = false;
    bool training = false;
    bool globalActionsOff = false;   // a global group exists and its enabled switch is off
    bool noGlobalActionsNotice = false;
};

// Safe Mode, then disabled or suspended, recording, training, Global Actions off, no Global Actions.
TrayState ChooseTrayState(const TrayStateInputs& inputs);
// Any state value outside the table pictures as active.
int TrayStateIcon(std::uint32_t state);
// The tooltip's string for a state and its text (a suspension with a reason names it).
base::StringId TrayTooltipStringId(std::uint32_t state, std::u16string_view text);

// Loads a text in the user interface language (the English text when missing).
using TrayTextLoader = std::function<std::u16string(base::StringId)>;
TrayTextLoader DefaultTrayTextLoader();      // tooltip texts (256 units)
TrayTextLoader DefaultTrayMenuTextLoader();  // menu texts (128 units)

// The tooltip: the state's text (its %s filled with text), or "applying password..." while a password
// operation runs; wrapped by the keep-awake line when one is active; every step cut at 127 units. A
// translated text whose %s cannot be filled falls back to the English one.
std::u16string TrayTooltipText(std::uint32_t state, std::u16string_view text, bool passwordOperationRunning,
                               bool keepAwake, const TrayTextLoader& load);

// Commands of the tray menu (the low word of WM_COMMAND's wParam).
enum class TrayCommand : std::uint32_t {
    ToggleEnabled = 40001,
    Exit = 40002,
    ReloadConfig = 40004,
    OpenConfigFolder = 40005,
    Open = 40007,
    ShowConsole = 40008,
    Password = 40009,
    NoProfile = 40011,
    ToggleGlobalActions = 40013,
    ManageProfiles = 40014,
    ShowHiddenWindows = 40015,
    Help = 40016,
    FirstProfile = 40100,  // + index, 0 to 63
};
inline constexpr std::size_t kTrayMenuMaxProfiles = 64;

enum class TrayMenuItemKind : std::uint8_t { Command, Separator, SubmenuBegin, SubmenuEnd };

struct TrayMenuItem {
    TrayMenuItemKind kind = TrayMenuItemKind::Command;
    std::uint32_t command = 0;
    std::u16string text;
    bool checked = false;
    bool greyed = false;
};

struct TrayMenuProfile {
    std::u16string name;
    bool active = false;
};

struct TrayMenuInputs {
    bool safeMode = false;
    std::uint32_t enabledState = 0;
    bool hasGlobalGroup = false;
    bool globalGroupEnabled = false;
    bool configWindowEditing = false;  // the configuration window holds an edit of the settings open
    bool hiddenWindowsRecorded = false;
    bool profileSubmenuAvailable = true;  // false when the submenu could not be created
    std::vector<TrayMenuProfile> profiles;  // in settings order
    bool noProfileActive = true;
    bool passwordItemAvailable = false;  // false while files cannot be protected: the item is left out
    bool configProtected = false;
    bool passwordOperationRunning = false;
};

// The items in order; a submenu's items lie between its SubmenuBegin (which carries the title) and
// SubmenuEnd. At most the first 64 profiles are listed.
std::vector<TrayMenuItem> BuildTrayMenu(const TrayMenuInputs& inputs, const TrayTextLoader& load);

// 40001 and timer 2: disable when enabled (0) or letting a press through (3 and above), else enable.
std::uint32_t ToggledEnabledState(std::uint32_t current);

// The menu opens right to left when the interface language's reading layout (LOCALE_IREADINGLAYOUT) is 1.
constexpr bool TrayMenuOpensRightToLeft(std::uint32_t readingLayout) { return readingLayout == 1; }

// A profile command's index (0 to 63) or -1 when the id is not one.
int TrayProfileIndex(std::uint32_t command);

}  // namespace vn::app
