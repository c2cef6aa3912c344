#pragma once
// Message boxes of the program, drawn by the dialog engine in the program's own look: the button
// sets, icons and results are those of Windows' message box. A second form, MessageDialog, shows an
// explanation with label/value details, an optional detail text box and described choices.
// While dialogs are suppressed on the calling thread (start-up being aborted), both return their cancel
// result at once without showing.
//
// Thread: any; each box is modal on its caller's thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Base/Strings/StringId.h"
#include "Presentation/Dialogs/DialogModel.h"

namespace vn::app {

enum class MessageBoxButtonSet : std::int32_t {
    Ok = 0,
    OkCancel = 1,
    YesNo = 2,
    YesNoCancel = 3,
    RetryCancel = 4,
    AbortRetryIgnore = 5,
    Close = 6,  // any other value is taken as Ok
};

enum class MessageBoxIcon : std::int32_t { None = 0, Information = 1, Warning = 2, Error = 3, Question = 4 };

// Results, as Windows numbers them.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultAbort = 3;
inline constexpr int kResultRetry = 4;
inline constexpr int kResultIgnore = 5;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;
inline constexpr int kResultClose = 8;

struct MessageBoxOptions {
    WindowHandle owner = nullptr;
    std::uint32_t defaultButton = 0;  // a result id of the set; no match = the first button
    bool bringToFront = false;
    std::u16string heading;          // a main instruction above the text; empty = none
    std::uint32_t cancelResult = 0;  // 0 = by button set (DefaultCancelResult)
};

// One button of a set: its result, its string and the English text.
struct MessageBoxButtonSpec {
    int result;
    base::StringId label;
};
// Left to right; the first is the primary (accent) button.
std::vector<MessageBoxButtonSpec> ButtonsOf(MessageBoxButtonSet set);
// OK for set 0, No for 2, Abort for 5, Close for 6, Cancel otherwise.
int DefaultCancelResult(MessageBoxButtonSet set);
int EffectiveCancelResult(MessageBoxButtonSet set, const MessageBoxOptions& options);
// The position of the last button whose result is defaultButton; 0 when none.
int DefaultButtonIndex(MessageBoxButtonSet set, std::uint32_t defaultButton);
// The heading and the text joined by a blank line (either alone when the other is empty): the text of
// the system box that stands in when the dialog cannot be created.
std::u16string JoinHeadingAndBody(std::u16string_view heading, std::u16string_view body);

// Row ids of the message rows.
inline constexpr std::int32_t kMessageCalloutRowId = 1;
inline constexpr std::int32_t kMessageHeadingRowId = 2;
inline constexpr std::int32_t kMessageTextRowId = 3;
inline constexpr std::int32_t kMessageButtonRowId = 6;

// Appends the rows common to message boxes and message dialogs: a callout (with an icon) or a heading
// row, and the text row.
void BuildMessageRows(std::vector<dialogs::DialogRow>& rows, std::u16string_view heading, std::u16string_view text,
                      MessageBoxIcon icon);
// The rows of a message box: the message rows and the button row with localized labels.
std::vector<dialogs::DialogRow> BuildMessageBoxRows(std::u16string_view text, MessageBoxButtonSet set,
                                                    MessageBoxIcon icon, const MessageBoxOptions& options);

// The first ten lines joined by LF (empty leading lines add nothing); more than ten add a line
// "...and N more".
std::u16string JoinLinesWithMore(const std::vector<std::u16string>& lines);

// Returns the chosen button's result, the cancel result on Esc or the close box, or the system
// message box's answer when the dialog cannot be created.
int ShowMessageBox(std::u16string_view caption, std::u16string_view text, MessageBoxButtonSet set,
                   MessageBoxIcon icon, const MessageBoxOptions& options = {});

struct MessageDialogChoice {
    std::int32_t id = 0;
    std::u16string title;
    std::u16string description;
};

struct MessageDialog {
    std::u16string title;
    std::u16string heading;
    std::u16string text;
    MessageBoxIcon icon = MessageBoxIcon::None;
    std::vector<std::pair<std::u16string, std::u16string>> details;  // label, value
    std::u16string detailsHeading;
    std::u16string detailsText;
    std::vector<MessageDialogChoice> choices;
    std::int32_t defaultId = 0;
    std::int32_t cancelResult = 2;
    WindowHandle owner = nullptr;
    bool bringToFront = false;

    std::vector<dialogs::DialogRow> BuildRows() const;
    // The chosen choice's id, cancelResult on Esc, -1 when the dialog cannot be created.
    std::int32_t Show() const;
};

}  // namespace vn::app
