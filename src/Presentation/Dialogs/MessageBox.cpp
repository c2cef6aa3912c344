/*
 * Turns the parts of a message (heading, text, icon, button set) into the rows a dialog shows, and
 * settles which result a button or a close stands for. ButtonsOf is the single table of buttons:
 * DefaultButtonIndex searches it and BuildMessageBoxRows lays it out, so an index from the one
 * fits the other. BuildMessageRows makes the top rows for both the plain box and MessageDialog,
 * which then add their own rows below.
 */
#include "Presentation/Dialogs/MessageBox.h"

#include <string>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"

namespace vn::app {

using dialogs::DialogIcon;
using dialogs::DialogRow;
using dialogs::DialogRowKind;

namespace {

constexpr int kButtonLabelMaxChars = 256;
constexpr std::size_t kJoinedLineLimit = 10;

// Question has no icon of its own here: it gets Neutral, and BuildMessageRows then sets a glyph on
// the row. A value outside the enum also ends as Neutral.
DialogIcon DialogIconOf(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Information: return DialogIcon::Information;
        case MessageBoxIcon::Warning: return DialogIcon::Warning;
        case MessageBoxIcon::Error: return DialogIcon::Error;
        case MessageBoxIcon::None:
        case MessageBoxIcon::Question: break;
    }
    return DialogIcon::Neutral;
}

}  // namespace

// The switch has no default label, so a value outside the enum leaves it and gets the single OK
// button. The list thus has at least one entry, which keeps index 0 valid as the fallback of
// DefaultButtonIndex.
std::vector<MessageBoxButtonSpec> ButtonsOf(MessageBoxButtonSet set) {
    using S = base::StringId;
    switch (set) {
        case MessageBoxButtonSet::OkCancel:
            return {{kResultOk, S::MessageBoxButtonOk}, {kResultCancel, S::MessageBoxButtonCancel}};
        case MessageBoxButtonSet::YesNo: return {{kResultYes, S::MessageBoxButtonYes}, {kResultNo, S::MessageBoxButtonNo}};
        case MessageBoxButtonSet::YesNoCancel:
            return {{kResultYes, S::MessageBoxButtonYes},
                    {kResultNo, S::MessageBoxButtonNo},
                    {kResultCancel, S::MessageBoxButtonCancel}};
        case MessageBoxButtonSet::RetryCancel:
            return {{kResultRetry, S::MessageBoxButtonRetry}, {kResultCancel, S::MessageBoxButtonCancel}};
        case MessageBoxButtonSet::AbortRetryIgnore:
            return {{kResultAbort, S::MessageBoxButtonAbort},
                    {kResultRetry, S::MessageBoxButtonRetry},
                    {kResultIgnore, S::MessageBoxButtonIgnore}};
        case MessageBoxButtonSet::Close: return {{kResultClose, S::MessageBoxButtonClose}};
        case MessageBoxButtonSet::Ok: break;
    }
    return {{kResultOk, S::MessageBoxButtonOk}};
}

int DefaultCancelResult(MessageBoxButtonSet set) {
    switch (set) {
        case MessageBoxButtonSet::YesNo: return kResultNo;
        case MessageBoxButtonSet::AbortRetryIgnore: return kResultAbort;
        case MessageBoxButtonSet::Close: return kResultClose;
        case MessageBoxButtonSet::OkCancel:
        case MessageBoxButtonSet::YesNoCancel:
        case MessageBoxButtonSet::RetryCancel: return kResultCancel;
        case MessageBoxButtonSet::Ok: return kResultOk;
    }
    return kResultCancel;  // an unknown set shows OK, yet closing it answers Cancel as for the other sets
}

// A cancelResult other than 0 wins without being compared with the set: YesNo with 2 gives 2,
// though no button there has that result; with 0 it gives 7.
int EffectiveCancelResult(MessageBoxButtonSet set, const MessageBoxOptions& options) {
    return options.cancelResult != 0 ? static_cast<int>(options.cancelResult) : DefaultCancelResult(set);
}

// Result ids start at 1, so a defaultButton of 0 matches nothing and leaves index 0. For
// YesNoCancel, 7 gives index 1, while 1 (OK, not in that set) gives 0.
int DefaultButtonIndex(MessageBoxButtonSet set, std::uint32_t defaultButton) {
    const auto buttons = ButtonsOf(set);
    int index = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (static_cast<std::uint32_t>(buttons[i].result) == defaultButton) index = static_cast<int>(i);
    return index;
}

std::u16string JoinHeadingAndBody(std::u16string_view heading, std::u16string_view body) {
    if (heading.empty()) return std::u16string(body);
    if (body.empty()) return std::u16string(heading);
    std::u16string text(heading);
    text += u"\n\n";
    text += body;
    return text;
}

// With an icon, the callout takes the heading and the text follows in its own row; without a
// heading the callout takes the text itself, and no text row is added, so it does not appear
// twice. Without an icon, empty parts add no row, and two empty parts leave rows as it was.
void BuildMessageRows(std::vector<DialogRow>& rows, std::u16string_view heading, std::u16string_view text,
                      MessageBoxIcon icon) {
    if (icon != MessageBoxIcon::None) {
        DialogRow callout = dialogs::MakeIconRow(kMessageCalloutRowId, DialogIconOf(icon),
                                                 std::u16string(heading.empty() ? text : heading), true);
        if (icon == MessageBoxIcon::Question) callout.glyph = 0xE9CE;
        rows.push_back(std::move(callout));
        if (!heading.empty() && !text.empty()) rows.push_back(dialogs::MakeTextRow(kMessageTextRowId, std::u16string(text)));
        return;
    }
    if (!heading.empty()) {
        DialogRow row;
        row.id = kMessageHeadingRowId;
        row.kind = DialogRowKind::Heading;
        row.text = std::u16string(heading);
        rows.push_back(std::move(row));
    }
    if (!text.empty()) rows.push_back(dialogs::MakeTextRow(kMessageTextRowId, std::u16string(text)));
}

std::vector<DialogRow> BuildMessageBoxRows(std::u16string_view text, MessageBoxButtonSet set, MessageBoxIcon icon,
                                           const MessageBoxOptions& options) {
    std::vector<DialogRow> rows;
    BuildMessageRows(rows, options.heading, text, icon);
    const auto specs = ButtonsOf(set);
    const int defaultIndex = DefaultButtonIndex(set, options.defaultButton);
    std::vector<dialogs::DialogButton> buttons;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        dialogs::DialogButton button;
        button.id = specs[i].result;
        button.text = base::LoadLocalizedString(specs[i].label, kButtonLabelMaxChars);
        // Primary stays with the first button whatever the default is: YesNo with defaultButton 7
        // has Yes as primary and No as default.
        button.primary = i == 0;
        button.isDefault = static_cast<int>(i) == defaultIndex;
        buttons.push_back(std::move(button));
    }
    rows.push_back(dialogs::MakeButtonRow(kMessageButtonRowId, std::move(buttons)));
    return rows;
}

std::u16string JoinLinesWithMore(const std::vector<std::u16string>& lines) {
    std::u16string joined;
    // Empty lines count towards the limit even where they add nothing. With 12 lines, 10 are
    // joined and the last line reports 2.
    const std::size_t shown = std::min(lines.size(), kJoinedLineLimit);
    for (std::size_t i = 0; i < shown; ++i) {
        if (!joined.empty()) joined += u'\n';
        joined += lines[i];
    }
    if (lines.size() > kJoinedLineLimit) {
        const std::string omitted = std::to_string(lines.size() - kJoinedLineLimit);
        joined += u'\n';
        joined += base::FormatMessageText(base::LoadLocalizedString(base::StringId::JoinLinesMore),
                                          {std::u16string(omitted.begin(), omitted.end())});
    }
    return joined;
}

std::vector<DialogRow> MessageDialog::BuildRows() const {
    std::vector<DialogRow> rows;
    BuildMessageRows(rows, heading, text, icon);
    for (std::size_t k = 0; k < details.size(); ++k) {
        // Each detail takes two ids, the even one for its label and the odd one for its value:
        // pair 0 has 100 and 101, pair 1 has 102 and 103. They start above the fixed row ids 1 to
        // 6.
        DialogRow label = dialogs::MakeTextRow(static_cast<std::int32_t>(100 + 2 * k), details[k].first);
        label.muted = true;
        rows.push_back(std::move(label));
        DialogRow value;
        value.id = static_cast<std::int32_t>(101 + 2 * k);
        value.kind = DialogRowKind::ValueText;
        value.text = details[k].second;
        rows.push_back(std::move(value));
    }
    // The heading of the details is a caption for the text box only, so without detailsText it is
    // not shown either.
    if (!detailsText.empty()) {
        if (!detailsHeading.empty()) {
            DialogRow caption = dialogs::MakeTextRow(4, detailsHeading);
            caption.muted = true;
            rows.push_back(std::move(caption));
        }
        rows.push_back(dialogs::MakeReadOnlyTextRow(5, detailsText, 25));
    }
    for (const MessageDialogChoice& choice : choices)
        rows.push_back(dialogs::MakeChoiceRow(choice.id, choice.title, choice.description));
    return rows;
}

}  // namespace vn::app
