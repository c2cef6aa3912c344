/*
 * Turns a fixed list of builtin ids into the handler table that dry runs call through. Each row of
 * the list pairs an id with a handler and a tag for its kind, and static assertions tie the row
 * counts to fixed totals while the file compiles. SandboxAllowList finds a handler by the
 * builtin's name, and BuildSandboxCatalogue asks it about each row of the runtime table after
 * first making every row refuse. List and table are thus joined by name, and a builtin that is not
 * listed stays refused. The list is constant and the table is built by the first call that wants
 * it, so no set-up call is needed.
 */
#include "Sandbox/SandboxCatalogue.h"

#include <algorithm>
#include <iterator>

#include "Sandbox/SandboxBuiltins.h"
#include "Sandbox/SandboxCourse.h"

namespace vn::sandbox {
namespace {

using scripting::BuiltinEntry;
using scripting::BuiltinHandler;
using scripting::BuiltinId;

// The kind of handler a row carries. Only the compile-time counts read it: SandboxAllowList hands
// out the handler without looking at the tag, so changing a tag alone changes no dry run, only the
// totals asserted below the list.
enum class Binding : std::uint8_t { Simulated, Real };

// One row of the allow list. Its members are all compile-time constants, the function's address
// included, which is what allows the whole list to be constexpr and its rows to be counted by the
// compiler.
struct AllowedBuiltin {
    // Turned into a name with BuiltinName at lookup, because the rows of the runtime table are
    // matched by name and not by id.
    BuiltinId id;
    // Set through the Simulated and Real helpers. Both kinds of handler have the same function
    // type, so the helper chosen has to agree with the function passed to it.
    Binding binding;
    // Must not be null: the lookup returns this pointer as it stands, and BuildSandboxCatalogue
    // reads null as "not listed". One function may serve several ids, as Sb_ClipboardSetText does
    // for ClipboardSetText and ClipboardSetTextPrivate, so a handler does not identify its
    // builtin.
    BuiltinHandler handler;
};

// For builtins whose real handler would read or change something outside the script. One that only
// reads belongs here too: ClipboardGetText changes nothing, but its answer has to come from the
// run's simulated clipboard and not from the user's.
constexpr AllowedBuiltin Simulated(BuiltinId id, BuiltinHandler handler) { return {id, Binding::Simulated, handler}; }
// Builtins that only compute and reach nothing outside the process run their real handler.
constexpr AllowedBuiltin Real(BuiltinId id, BuiltinHandler handler) { return {id, Binding::Real, handler}; }

// By id, so that a misspelt name does not compile. Each builtin stands once.
constexpr AllowedBuiltin kAllowList[] = {
    Simulated(BuiltinId::ClipboardClear, &Sb_ClipboardClear),
    Simulated(BuiltinId::ClipboardCopySelection, &Sb_ClipboardCopySelection),
    Simulated(BuiltinId::ClipboardGetHtml, &Sb_ClipboardGetHtml),
    Simulated(BuiltinId::ClipboardGetRtf, &Sb_ClipboardGetRtf),
    Simulated(BuiltinId::ClipboardGetSequenceNumber, &Sb_ClipboardGetSequenceNumber),
    Simulated(BuiltinId::ClipboardGetText, &Sb_ClipboardGetText),
    Simulated(BuiltinId::ClipboardHasFormat, &Sb_ClipboardHasFormat),
    Simulated(BuiltinId::ClipboardPasteReplacementText, &Sb_ClipboardPasteReplacementText),
    Simulated(BuiltinId::ClipboardRestore, &Sb_ClipboardRestore),
    Simulated(BuiltinId::ClipboardSave, &Sb_ClipboardSave),
    Simulated(BuiltinId::ClipboardSetHtml, &Sb_ClipboardSetHtml),
    Simulated(BuiltinId::ClipboardSetRtf, &Sb_ClipboardSetRtf),
    Simulated(BuiltinId::ClipboardSetText, &Sb_ClipboardSetText),
    Simulated(BuiltinId::ClipboardSetTextPrivate, &Sb_ClipboardSetText),
    Simulated(BuiltinId::ClipboardWaitForChange, &Sb_ClipboardWaitForChange),
    Simulated(BuiltinId::ContextGetActionName, &Sb_ContextGetActionName),
    Simulated(BuiltinId::ContextGetApplicationName, &Sb_ContextGetActionName),
    Simulated(BuiltinId::ContextGetControl, &Sb_ContextGetControl),
    Simulated(BuiltinId::ContextGetWindow, &Sb_ContextGetWindow),
    Simulated(BuiltinId::DateTimeGetNow, &Sb_DateTimeGetNow),
    Real(BuiltinId::DateTimeFormat, &scripting::Bi_DateTimeFormat),
    Real(BuiltinId::DateTimeFormatPattern, &scripting::Bi_DateTimeFormatPattern),
    Real(BuiltinId::DateTimeGetPart, &scripting::Bi_DateTimeGetPart),
    Simulated(BuiltinId::DisplayMonitorEnumerateAll, &Sb_DisplayMonitorEnumerateAll),
    Simulated(BuiltinId::DisplayMonitorExistsByName, &Sb_DisplayMonitorExistsByName),
    Simulated(BuiltinId::DisplayMonitorGetDevicePathFromPoint, &Sb_DisplayMonitorGetDevicePathFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetDpiFromPoint, &Sb_DisplayMonitorGetDpiFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedDevicePathAt, &Sb_DisplayMonitorGetEnumeratedDevicePathAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedDpiAt, &Sb_DisplayMonitorGetEnumeratedDpiAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedFriendlyNameAt, &Sb_DisplayMonitorGetEnumeratedFriendlyNameAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedHeightAt, &Sb_DisplayMonitorGetEnumeratedHeightAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedWidthAt, &Sb_DisplayMonitorGetEnumeratedWidthAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedXAt, &Sb_DisplayMonitorGetEnumeratedXAt),
    Simulated(BuiltinId::DisplayMonitorGetEnumeratedYAt, &Sb_DisplayMonitorGetEnumeratedYAt),
    Simulated(BuiltinId::DisplayMonitorGetFriendlyNameFromPoint, &Sb_DisplayMonitorGetFriendlyNameFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetRectHeightFromName, &Sb_DisplayMonitorGetRectHeightFromName),
    Simulated(BuiltinId::DisplayMonitorGetRectHeightFromPoint, &Sb_DisplayMonitorGetRectHeightFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetRectWidthFromName, &Sb_DisplayMonitorGetRectWidthFromName),
    Simulated(BuiltinId::DisplayMonitorGetRectWidthFromPoint, &Sb_DisplayMonitorGetRectWidthFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetRectXFromName, &Sb_DisplayMonitorGetRectXFromName),
    Simulated(BuiltinId::DisplayMonitorGetRectXFromPoint, &Sb_DisplayMonitorGetRectXFromPoint),
    Simulated(BuiltinId::DisplayMonitorGetRectYFromName, &Sb_DisplayMonitorGetRectYFromName),
    Simulated(BuiltinId::DisplayMonitorGetRectYFromPoint, &Sb_DisplayMonitorGetRectYFromPoint),
    Simulated(BuiltinId::EngineGetVersion, &Sb_EngineGetVersion),
    Real(BuiltinId::FileCombinePath, &scripting::Bi_FileCombinePath),
    Real(BuiltinId::FileGetExtension, &scripting::Bi_FileGetExtension),
    Real(BuiltinId::FileGetFolder, &scripting::Bi_FileGetFolder),
    Real(BuiltinId::FileGetName, &scripting::Bi_FileGetName),
    Real(BuiltinId::FileGetNameWithoutExtension, &scripting::Bi_FileGetNameWithoutExtension),
    Simulated(BuiltinId::KeyboardGetKeyState, &Sb_KeyboardGetKeyState),
    Simulated(BuiltinId::KeyboardGetKeyStateAsync, &Sb_KeyboardGetKeyState),
    Simulated(BuiltinId::KeyboardGetLayout, &Sb_KeyboardGetLayout),
    Simulated(BuiltinId::KeyboardGetLayoutName, &Sb_KeyboardGetLayoutName),
    Simulated(BuiltinId::KeyboardIsKeyDown, &Sb_KeyboardIsKeyDown),
    Simulated(BuiltinId::KeyboardIsKeyToggled, &Sb_KeyboardIsKeyDown),
    Simulated(BuiltinId::KeyboardKeyDown, &Sb_KeyboardKeyDown),
    Simulated(BuiltinId::KeyboardKeyUp, &Sb_KeyboardKeyUp),
    Simulated(BuiltinId::KeyboardPressKey, &Sb_KeyboardPressKey),
    Simulated(BuiltinId::KeyboardPressKeyCombo, &Sb_KeyboardPressKeyCombo),
    Simulated(BuiltinId::KeyboardSendKeys, &Sb_KeyboardSendKeys),
    Simulated(BuiltinId::KeyboardTypeText, &Sb_KeyboardTypeText),
    Simulated(BuiltinId::KeyboardWaitForModifiersReleased, &Sb_KeyboardWaitForModifiersReleased),
    Real(BuiltinId::MathAbs, &scripting::Bi_MathAbs),
    Real(BuiltinId::MathAtan2, &scripting::Bi_MathAtan2),
    Real(BuiltinId::MathCeil, &scripting::Bi_MathCeil),
    Real(BuiltinId::MathClamp, &scripting::Bi_MathClamp),
    Real(BuiltinId::MathCos, &scripting::Bi_MathCos),
    Real(BuiltinId::MathEvaluate, &scripting::Bi_MathEvaluate),
    Real(BuiltinId::MathFloor, &scripting::Bi_MathFloor),
    Real(BuiltinId::MathGetE, &scripting::Bi_MathGetE),
    Real(BuiltinId::MathGetPi, &scripting::Bi_MathGetPi),
    Real(BuiltinId::MathLog, &scripting::Bi_MathLog),
    Real(BuiltinId::MathMax, &scripting::Bi_MathMax),
    Real(BuiltinId::MathMin, &scripting::Bi_MathMin),
    Real(BuiltinId::MathMod, &scripting::Bi_MathMod),
    Real(BuiltinId::MathPow, &scripting::Bi_MathPow),
    Real(BuiltinId::MathRandom, &scripting::Bi_MathRandom),
    Real(BuiltinId::MathRound, &scripting::Bi_MathRound),
    Real(BuiltinId::MathSin, &scripting::Bi_MathSin),
    Real(BuiltinId::MathSqrt, &scripting::Bi_MathSqrt),
    Real(BuiltinId::MathTan, &scripting::Bi_MathTan),
    Simulated(BuiltinId::MouseButtonDown, &Sb_MouseButtonDown),
    Simulated(BuiltinId::MouseButtonUp, &Sb_MouseButtonUp),
    Simulated(BuiltinId::MouseClick, &Sb_MouseClick),
    Simulated(BuiltinId::MouseDoubleClick, &Sb_MouseDoubleClick),
    Simulated(BuiltinId::MouseGetCursorShape, &Sb_MouseGetCursorShape),
    Simulated(BuiltinId::MouseGetCursorX, &Sb_MouseGetCursorX),
    Simulated(BuiltinId::MouseGetCursorY, &Sb_MouseGetCursorY),
    Simulated(BuiltinId::MouseIsButtonDown, &Sb_MouseIsButtonDown),
    Simulated(BuiltinId::MouseMoveBy, &Sb_MouseMoveBy),
    Simulated(BuiltinId::MouseMoveTo, &Sb_MouseMoveTo),
    Simulated(BuiltinId::MouseScrollHorizontal, &Sb_MouseScrollHorizontal),
    Simulated(BuiltinId::MouseScrollVertical, &Sb_MouseScrollVertical),
    Real(BuiltinId::StringBase64Decode, &scripting::Bi_StringBase64Decode),
    Real(BuiltinId::StringBase64Encode, &scripting::Bi_StringBase64Encode),
    Real(BuiltinId::StringCompare, &scripting::Bi_StringCompare),
    Real(BuiltinId::StringContains, &scripting::Bi_StringContains),
    Real(BuiltinId::StringCount, &scripting::Bi_StringCount),
    Real(BuiltinId::StringEndsWith, &scripting::Bi_StringEndsWith),
    Real(BuiltinId::StringFormat, &scripting::Bi_StringFormat),
    Real(BuiltinId::StringFromNumber, &scripting::Bi_StringFromNumber),
    Real(BuiltinId::StringGetIndexOf, &scripting::Bi_StringGetIndexOf),
    Real(BuiltinId::StringGetLastIndexOf, &scripting::Bi_StringGetLastIndexOf),
    Real(BuiltinId::StringGetLength, &scripting::Bi_StringGetLength),
    Real(BuiltinId::StringGetSplitPartAt, &scripting::Bi_StringGetSplitPartAt),
    Real(BuiltinId::StringGetSubstring, &scripting::Bi_StringGetSubstring),
    Real(BuiltinId::StringHtmlDecode, &scripting::Bi_StringHtmlDecode),
    Real(BuiltinId::StringHtmlEncode, &scripting::Bi_StringHtmlEncode),
    Real(BuiltinId::StringIsNumber, &scripting::Bi_StringIsNumber),
    Real(BuiltinId::StringPadLeft, &scripting::Bi_StringPadLeft),
    Real(BuiltinId::StringPadRight, &scripting::Bi_StringPadRight),
    Real(BuiltinId::StringRegexGetGroupAt, &scripting::Bi_StringRegexGetGroupAt),
    Real(BuiltinId::StringRegexMatch, &scripting::Bi_StringRegexMatch),
    Real(BuiltinId::StringRegexReplace, &scripting::Bi_StringRegexReplace),
    Real(BuiltinId::StringRemoveDuplicateLines, &scripting::Bi_StringRemoveDuplicateLines),
    Real(BuiltinId::StringRepeat, &scripting::Bi_StringRepeat),
    Real(BuiltinId::StringReplace, &scripting::Bi_StringReplace),
    Real(BuiltinId::StringSortLines, &scripting::Bi_StringSortLines),
    Real(BuiltinId::StringSplit, &scripting::Bi_StringSplit),
    Real(BuiltinId::StringStartsWith, &scripting::Bi_StringStartsWith),
    Real(BuiltinId::StringToLower, &scripting::Bi_StringToLower),
    Real(BuiltinId::StringToNumber, &scripting::Bi_StringToNumber),
    Real(BuiltinId::StringToUpper, &scripting::Bi_StringToUpper),
    Real(BuiltinId::StringTrim, &scripting::Bi_StringTrim),
    Real(BuiltinId::StringUrlDecode, &scripting::Bi_StringUrlDecode),
    Real(BuiltinId::StringUrlEncode, &scripting::Bi_StringUrlEncode),
    Simulated(BuiltinId::UIShowInputBox, &Sb_UIShowInputBox),
    Simulated(BuiltinId::UIShowInputBoxWithChoices, &Sb_UIShowInputBoxWithChoices),
    Simulated(BuiltinId::UIShowListPicker, &Sb_UIShowListPicker),
    Simulated(BuiltinId::UIShowMenu, &Sb_UIShowMenu),
    Simulated(BuiltinId::UIShowMessageBox, &Sb_UIShowMessageBox),
    Simulated(BuiltinId::UtilityGetTickCount, &Sb_UtilityGetTickCount),
    Simulated(BuiltinId::UtilityPrint, &Sb_UtilityPrint),
    Simulated(BuiltinId::UtilityWait, &Sb_UtilityWait),
    Simulated(BuiltinId::WindowBringToFront, &Sb_WindowBringToFront),
    Simulated(BuiltinId::WindowCenterToScreen, &Sb_WindowCenterToScreen),
    Simulated(BuiltinId::WindowClipToScreen, &Sb_WindowClipToScreen),
    Simulated(BuiltinId::WindowClose, &Sb_WindowClose),
    Simulated(BuiltinId::WindowEnsureVisible, &Sb_WindowEnsureVisible),
    Simulated(BuiltinId::WindowFindAllByExecutableRegex, &Sb_WindowFindAllByExecutableRegex),
    Simulated(BuiltinId::WindowFindAllByTitleRegex, &Sb_WindowFindAllByTitleRegex),
    Simulated(BuiltinId::WindowFindByClassName, &Sb_WindowFindByClassName),
    Simulated(BuiltinId::WindowFindByTitle, &Sb_WindowFindByTitle),
    Simulated(BuiltinId::WindowFitToScreen, &Sb_WindowFitToScreen),
    Simulated(BuiltinId::WindowFromPoint, &Sb_WindowFromPoint),
    Simulated(BuiltinId::WindowGetActive, &Sb_WindowGetActive),
    Simulated(BuiltinId::WindowGetAllTopLevel, &Sb_WindowGetAllTopLevel),
    Simulated(BuiltinId::WindowGetClassName, &Sb_WindowGetClassName),
    Simulated(BuiltinId::WindowGetClientHeight, &Sb_WindowGetClientHeight),
    Simulated(BuiltinId::WindowGetClientWidth, &Sb_WindowGetClientWidth),
    Simulated(BuiltinId::WindowGetControlText, &Sb_WindowGetControlText),
    Simulated(BuiltinId::WindowGetEnumeratedAt, &Sb_WindowGetEnumeratedAt),
    Simulated(BuiltinId::WindowGetExecutableName, &Sb_WindowGetExecutableName),
    Simulated(BuiltinId::WindowGetHeight, &Sb_WindowGetHeight),
    Simulated(BuiltinId::WindowGetMovableAncestor, &Sb_WindowGetMovableAncestor),
    Simulated(BuiltinId::WindowGetOwner, &Sb_WindowGetOwner),
    Simulated(BuiltinId::WindowGetRoot, &Sb_WindowGetMovableAncestor),
    Simulated(BuiltinId::WindowGetTitle, &Sb_WindowGetTitle),
    Simulated(BuiltinId::WindowGetWidth, &Sb_WindowGetWidth),
    Simulated(BuiltinId::WindowGetX, &Sb_WindowGetX),
    Simulated(BuiltinId::WindowGetY, &Sb_WindowGetY),
    Simulated(BuiltinId::WindowHide, &Sb_WindowHide),
    Simulated(BuiltinId::WindowIsElevated, &Sb_WindowIsElevated),
    Simulated(BuiltinId::WindowIsFullScreen, &Sb_WindowIsFullScreen),
    Simulated(BuiltinId::WindowIsMaximized, &Sb_WindowIsMaximized),
    Simulated(BuiltinId::WindowIsMinimized, &Sb_WindowIsMinimized),
    Simulated(BuiltinId::WindowIsTopmost, &Sb_WindowIsTopmost),
    Simulated(BuiltinId::WindowIsVisible, &Sb_WindowIsVisible),
    Simulated(BuiltinId::WindowMaximize, &Sb_WindowMaximize),
    Simulated(BuiltinId::WindowMinimize, &Sb_WindowMinimize),
    Simulated(BuiltinId::WindowMoveTo, &Sb_WindowMoveTo),
    Simulated(BuiltinId::WindowResizeTo, &Sb_WindowResizeTo),
    Simulated(BuiltinId::WindowRestore, &Sb_WindowRestore),
    Simulated(BuiltinId::WindowSendToBottom, &Sb_WindowSendToBottom),
    Simulated(BuiltinId::WindowSendToNextMonitor, &Sb_WindowSendToNextMonitor),
    Simulated(BuiltinId::WindowSendToPreviousMonitor, &Sb_WindowSendToPreviousMonitor),
    Simulated(BuiltinId::WindowSetActive, &Sb_WindowSetActive),
    Simulated(BuiltinId::WindowSetBounds, &Sb_WindowSetBounds),
    Simulated(BuiltinId::WindowSetTitle, &Sb_WindowSetTitle),
    Simulated(BuiltinId::WindowSetTopmost, &Sb_WindowSetTopmost),
    Simulated(BuiltinId::WindowShow, &Sb_WindowShow),
    Simulated(BuiltinId::WindowSnap, &Sb_WindowSnap),
    Simulated(BuiltinId::WindowTitleContains, &Sb_WindowTitleContains),
    Simulated(BuiltinId::WindowToggleTopmost, &Sb_WindowToggleTopmost),
    Simulated(BuiltinId::WindowSendToMonitorName, &Sb_WindowSendToMonitorName),
    Simulated(BuiltinId::WindowWaitClose, &Sb_WindowWaitClose),
    Simulated(BuiltinId::WindowWaitFor, &Sb_WindowWaitFor),
};

// Counts the rows of one kind during compilation. This needs C++20, where std::count_if became
// constexpr; with an older library the assertions below could not call it.
constexpr std::size_t CountOf(Binding binding) {
    // std::count_if returns the signed difference type of the iterators. A count is never
    // negative, so the cast to std::size_t loses nothing.
    return static_cast<std::size_t>(
        std::count_if(std::begin(kAllowList), std::end(kAllowList), [binding](const AllowedBuiltin& row) { return row.binding == binding; }));
}
// Ties the list to the constant in the header, which other code can use without seeing the list. A
// row added or removed here stops the build until that constant is changed in the same edit.
static_assert(std::size(kAllowList) == kAllowedBuiltinCount);
// Together with the next assertion this pins the split as well as the total: 127 + 60 = 187.
// Turning one Simulated row into a Real one keeps the total at 187 but gives 126 and 61, so both
// assertions fail and the change of kind has to be made on purpose.
static_assert(CountOf(Binding::Simulated) == 127);
// The rows that run the same code as a real run. A new one needs this number and
// kAllowedBuiltinCount raised by one each, while the simulated count stays.
static_assert(CountOf(Binding::Real) == 60);


}  // namespace

// Walks the list from its start and compares names, so a name that is not listed costs a full pass
// of 187 comparisons. BuildSandboxCatalogue asks once per table row and keeps the answer in the
// table, so a call made through the table does not repeat the search.
BuiltinHandler SandboxAllowList(std::string_view name) {
    for (const AllowedBuiltin& row : kAllowList) {
        // The name comes from the scripting layer's own mapping of ids, so the list repeats no
        // spelling that could drift away from it.
        const std::string_view rowName = scripting::BuiltinName(row.id);
        // The whole name must match, with the same case; the beginning of a listed name is not
        // enough. The first match ends the walk, so a second row for the same id would never be
        // reached.
        if (rowName.size() == name.size() && rowName == name) return row.handler;
    }
    // Null and not SandboxNotAvailable, so that a caller can tell an unlisted builtin from a
    // listed one. The choice of what an unlisted builtin does is left to BuildSandboxCatalogue.
    return nullptr;
}

// Takes the runtime table, sets every handler to the refusing one and then writes the listed
// handlers over it. Callers share one table through the returned reference, so they must not
// expect a copy of their own. Threads that arrive during the first call wait until the table is
// complete. Should building it throw, the static stays uninitialised and the next call tries
// again.
const scripting::BuiltinTable& BuildSandboxCatalogue() {
    // Built once per process under the one-time initialisation of statics, read-only afterwards.
    static const scripting::BuiltinTable catalogue = [] {
        // Starting from the complete runtime table carries over the order of the rows and all
        // their other fields; only the handler is written below. Sorting, inserting or dropping
        // rows here would make compiled calls, which go by index, reach the wrong builtin.
        scripting::BuiltinTable rows = scripting::BuildBuiltinTable();
        // Every row refuses before any is allowed. Without this pass an unlisted row would keep
        // its runtime handler, and a dry run could act on the real machine. With it, a builtin
        // added to the runtime table later is refused until someone lists it.
        for (BuiltinEntry& row : rows) row.handler = &SandboxNotAvailable;
        // Has to follow the pass above, which would otherwise wipe out the listed handlers. The
        // row of MathAbs, for example, goes from its runtime handler to SandboxNotAvailable and
        // then to Bi_MathAbs. For an unlisted name the lookup gives null, the condition is false
        // and the row keeps SandboxNotAvailable. A list entry whose name matches no row changes
        // nothing and reports nothing.
        for (BuiltinEntry& row : rows)
            if (const BuiltinHandler handler = SandboxAllowList(row.name)) row.handler = handler;
        // The finished rows become the const static, so both passes are complete before any caller
        // can see the table.
        return rows;
    }();
    return catalogue;
}

}  // namespace vn::sandbox
