// The native build has no desktop: what it would send is kept in a recording, its screen is a fixed
// 1920x1080 and its buttons are never swapped.
#include "Input/Injection/InputBuilders.h"
#include "Input/Injection/RecordingInputSink.h"

namespace vn::input {

IInputSink& PlatformInputSink() noexcept {
    static RecordingInputSink sink;
    return sink;
}

ScreenRect CurrentVirtualScreen() { return {0, 0, 1920, 1080}; }
bool MouseButtonsSwapped() { return false; }

}  // namespace vn::input
