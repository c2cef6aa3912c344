#pragma once
// The main window's message bus: one handler per message id, looked up by the window procedure.
// Registered window messages (from RegisterWindowMessageW) are keys like any other id.
//
// Thread: main. Filled once before the main window exists, then only read.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "App/Shell/WindowHandle.h"

namespace vn::app {

// A handler may change wParam and lParam (they are passed on to the default procedure when it leaves
// handled false). Its result counts only when it sets handled.
using MessageHandler =
    std::function<std::intptr_t(WindowHandle window, std::uintptr_t& wParam, std::intptr_t& lParam, bool& handled)>;

class MessageHandlerMap {
public:
    enum class [[nodiscard]] AddOutcome { Added, IdTaken, EmptyHandler };

    // One handler per id: a second handler for an id is refused and the first one stays.
    AddOutcome Add(std::uint32_t messageId, MessageHandler handler);
    bool Contains(std::uint32_t messageId) const { return handlers_.contains(messageId); }
    std::size_t Size() const { return handlers_.size(); }

    // The handler's result when one exists and set handled; nothing means "default processing".
    std::optional<std::intptr_t> Dispatch(std::uint32_t messageId, WindowHandle window, std::uintptr_t& wParam,
                                          std::intptr_t& lParam) const;

private:
    std::unordered_map<std::uint32_t, MessageHandler> handlers_;
};

}  // namespace vn::app
