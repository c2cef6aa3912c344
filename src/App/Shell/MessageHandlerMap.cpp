/*
 * Stores one handler per message id and runs it on dispatch, giving no result when the id is
 * unknown or the handler left handled false.
 */
#include "App/Shell/MessageHandlerMap.h"

namespace vn::app {

MessageHandlerMap::AddOutcome MessageHandlerMap::Add(std::uint32_t messageId, MessageHandler handler) {
    if (!handler) return AddOutcome::EmptyHandler;
    // try_emplace inserts only when the id is free, so a single lookup both checks and stores.
    return handlers_.try_emplace(messageId, std::move(handler)).second ? AddOutcome::Added : AddOutcome::IdTaken;
}

std::optional<std::intptr_t> MessageHandlerMap::Dispatch(std::uint32_t messageId, WindowHandle window,
                                                         std::uintptr_t& wParam, std::intptr_t& lParam) const {
    const auto found = handlers_.find(messageId);
    if (found == handlers_.end()) return std::nullopt;
    bool handled = false;
    const std::intptr_t result = found->second(window, wParam, lParam, handled);
    if (!handled) return std::nullopt;
    return result;
}

}  // namespace vn::app
