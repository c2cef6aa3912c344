/*
 * Builds the rows that describe a dialog, moves them and finds them by id. The factories all start
 * from a default row stamped with id, kind and text by RowOf, then set just the fields their kind
 * adds, so the rest keeps the defaults declared in the struct.
 */
#include "Presentation/Dialogs/DialogModel.h"

#include <utility>

namespace vn::app::dialogs {

// The members take their in-class defaults first and the assignment then overwrites them, which
// keeps the list of fields in one place.
DialogRow::DialogRow(DialogRow&& other) noexcept { *this = std::move(other); }

// The fields are listed by hand, so one added to DialogRow must be added here too, or it is
// silently lost whenever a row is moved, for instance when a vector of rows grows.
DialogRow& DialogRow::operator=(DialogRow&& other) noexcept {
    if (this == &other) return *this;
    id = other.id;
    kind = other.kind;
    // A plain std::move would leave the source string valid but unspecified; the exchange
    // guarantees that it ends up empty.
    text = std::exchange(other.text, {});
    detail = std::exchange(other.detail, {});
    icon = other.icon;
    glyph = other.glyph;
    visible = other.visible;
    muted = other.muted;
    password = other.password;
    keepLeftToRight = other.keepLeftToRight;
    ticked = other.ticked;
    maxLength = other.maxLength;
    maxHeightPercent = other.maxHeightPercent;
    maxHeight = other.maxHeight;
    controlId = other.controlId;
    cueBanner = std::exchange(other.cueBanner, {});
    listRowId = other.listRowId;
    visibleItems = other.visibleItems;
    buttons = std::exchange(other.buttons, {});
    return *this;
}

namespace {

DialogRow RowOf(std::int32_t id, DialogRowKind kind, std::u16string text) {
    DialogRow row;
    row.id = id;
    row.kind = kind;
    row.text = std::move(text);
    return row;
}

}  // namespace

DialogRow MakeTextRow(std::int32_t id, std::u16string text) { return RowOf(id, DialogRowKind::Text, std::move(text)); }

DialogRow MakeEditRow(std::int32_t id, std::u16string label, bool password) {
    DialogRow row = RowOf(id, DialogRowKind::LabeledEdit, std::move(label));
    row.password = password;
    return row;
}

DialogRow MakeReadOnlyTextRow(std::int32_t id, std::u16string text, std::int32_t maxHeightPercent) {
    DialogRow row = RowOf(id, DialogRowKind::ReadOnlyBox, std::move(text));
    row.maxHeightPercent = maxHeightPercent;
    return row;
}

DialogRow MakeIconRow(std::int32_t id, DialogIcon icon, std::u16string text, bool visible) {
    DialogRow row = RowOf(id, DialogRowKind::IconText, std::move(text));
    row.icon = icon;
    row.visible = visible;
    return row;
}

DialogRow MakeChoiceRow(std::int32_t id, std::u16string title, std::u16string description) {
    DialogRow row = RowOf(id, DialogRowKind::Choice, std::move(title));
    row.detail = std::move(description);
    return row;
}

DialogRow MakeButtonRow(std::int32_t id, std::vector<DialogButton> buttons) {
    DialogRow row = RowOf(id, DialogRowKind::ButtonRow, {});
    row.buttons = std::move(buttons);
    return row;
}

// A linear search that also finds hidden rows; with ids 5, 7, 7 a lookup of 7 gives 1.
int FindRowIndex(const std::vector<DialogRow>& rows, std::int32_t id) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace vn::app::dialogs
