/*
 * Plain lookups and text joining behind the message boxes: which result stands for cancelling,
 * which buttons a set has, and how heading and body become one text. Nothing here shows a window
 * or keeps state.
 */
#include "App/Shell/MessageBox.h"

namespace vn::app {

int DefaultCancelResult(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok: return kResultOk;
        case MessageBoxButtons::YesNo: return kResultNo;
        case MessageBoxButtons::AbortRetryIgnore: return kResultAbort;
        case MessageBoxButtons::Close: return kResultClose;
        case MessageBoxButtons::OkCancel:
        case MessageBoxButtons::YesNoCancel:
        case MessageBoxButtons::RetryCancel: return kResultCancel;
    }
    return kResultCancel;
}

int EffectiveCancelResult(MessageBoxButtons buttons, const MessageBoxOptions& options) {
    // Zero can mean "not given" because the button results start at 1. Any other value is taken as
    // it is, without checking that the set has such a button.
    return options.cancelResult != 0 ? options.cancelResult : DefaultCancelResult(buttons);
}

ButtonIds ButtonsOf(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok: return {{kResultOk, 0, 0}, 1};
        case MessageBoxButtons::OkCancel: return {{kResultOk, kResultCancel, 0}, 2};
        case MessageBoxButtons::YesNo: return {{kResultYes, kResultNo, 0}, 2};
        case MessageBoxButtons::YesNoCancel: return {{kResultYes, kResultNo, kResultCancel}, 3};
        case MessageBoxButtons::RetryCancel: return {{kResultRetry, kResultCancel, 0}, 2};
        case MessageBoxButtons::AbortRetryIgnore: return {{kResultAbort, kResultRetry, kResultIgnore}, 3};
        case MessageBoxButtons::Close: return {{kResultClose, 0, 0}, 1};
    }
    // Reached only by a value outside the enum, which gets a count of 0 here but still
    // kResultCancel from DefaultCancelResult.
    return {};
}

std::u16string JoinHeadingAndBody(std::u16string_view heading, std::u16string_view body) {
    if (heading.empty()) return std::u16string(body);
    if (body.empty()) return std::u16string(heading);
    std::u16string text(heading);
    text += u"\n\n";
    text += body;
    return text;
}

}  // namespace vn::app
