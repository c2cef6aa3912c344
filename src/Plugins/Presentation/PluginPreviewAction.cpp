/*
 * Translates the input chain's preview events into calls on the preview session, except Esc, which
 * runs the stop callback instead.
 */
#include "Plugins/Presentation/PluginPreviewAction.h"

#include <variant>

#include "Plugins/Presentation/PluginPreviewSession.h"

namespace vn::app {

input::HandleResult PluginPreviewAction::OnEvent(const input::InputEvent& event) {
    const auto* preview = std::get_if<input::PluginPreviewEvent>(&event.payload);
    if (!preview) return input::HandleResult::NotHandled;
    switch (preview->action) {
        case input::PluginPreviewAction::PointerMoved: session_.OnCursorMove(preview->point); break;
        case input::PluginPreviewAction::RightButtonPressed: session_.RestartSampleTrail(preview->point); break;
        case input::PluginPreviewAction::EscapePressed:
            // Calling an empty std::function throws, so without a callback Esc is still reported
            // as handled but stops nothing.
            if (postStop_) postStop_();
            break;
    }
    return input::HandleResult::Handled;
}

}  // namespace vn::app
