/*
 * Tells pointer moves from other input by the payload's type.
 */
#include "Input/InputEvent.h"

namespace vn::input {

bool IsPointerMove(const InputEvent& event) {
    if (std::holds_alternative<CaptureMoveEvent>(event.payload)) return true;
    if (std::holds_alternative<RecordedMoveEvent>(event.payload)) return true;
    const auto* preview = std::get_if<PluginPreviewEvent>(&event.payload);
    // Other preview actions are single presses that must not be lost.
    return preview && preview->action == PluginPreviewAction::PointerMoved;
}

}  // namespace vn::input
