#pragma once
// The display messages' windows: each a borderless, topmost, rounded panel on a thread of its own. A
// double-click or the duration closes it.
//
// Thread: RunMessage on each message's thread; the posts from the manager's callers.
#include <windows.h>

#include "Presentation/Messages/DisplayMessageManager.h"

namespace vn::app {

inline constexpr wchar_t kDisplayMessageWindowClass[] = L"VNDisplayMessageWindow";
// Tells a message window to take its pending update; it carries nothing.
inline constexpr UINT kDisplayMessageUpdate = WM_APP + 1;

class DisplayMessageWindows final : public IDisplayMessageWindows {
public:
    void RunMessage(std::int32_t id, DisplayMessageOptions options,
                    const std::shared_ptr<DisplayMessageHandle>& handle) override;
    bool PostUpdate(input::WindowHandle window) override;
    bool PostClose(input::WindowHandle window) override;
};

}  // namespace vn::app
