#pragma once
// Message boxes of the program: the button sets, icons and results are those of Windows' message box,
// whatever shows them. While the calling thread's dialog-abort flag is set (a close request during
// start-up), every box returns its cancel result at once without showing.
#include <cstdint>
#include <string>
#include <string_view>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

enum class MessageBoxButtons : std::int32_t {
    Ok = 0,
    OkCancel = 1,
    YesNo = 2,
    YesNoCancel = 3,
    RetryCancel = 4,
    AbortRetryIgnore = 5,
    Close = 6,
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
    int defaultButton = 0;         // a result id of the set; 0 = the first button
    std::u16string heading;        // shown above the body; empty = none
    int cancelResult = 0;          // 0 = derived from the button set (DefaultCancelResult)
    bool bringToForeground = false;
};

// OK for set Ok, No for YesNo, Abort for AbortRetryIgnore, Close for Close, Cancel otherwise.
int DefaultCancelResult(MessageBoxButtons buttons);
int EffectiveCancelResult(MessageBoxButtons buttons, const MessageBoxOptions& options);
// The result ids of the set's buttons, left to right (at most three; unused entries are 0).
struct ButtonIds {
    int ids[3] = {0, 0, 0};
    int count = 0;
};
ButtonIds ButtonsOf(MessageBoxButtons buttons);
// The heading and the body joined by a blank line (either alone when the other is empty).
std::u16string JoinHeadingAndBody(std::u16string_view heading, std::u16string_view body);

// Shows a modal message box and returns the chosen button's result id, or the cancel result when the
// box was closed without a button, could not be shown, or the thread's dialog-abort flag is set.
int ShowMessageBox(std::u16string_view caption, std::u16string_view body, MessageBoxButtons buttons,
                   MessageBoxIcon icon, const MessageBoxOptions& options = {});

}  // namespace vn::app
