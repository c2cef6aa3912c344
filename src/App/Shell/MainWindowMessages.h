/*
 * Expands one list twice, into the enum of ids and the table that describes them, so both hold the
 * same entries in the same order.
 */
#pragma once
// The ids of the main window's private messages, expanded from MainWindowMessages.def.
#include <cstdint>
#include <iterator>
#include <string_view>

namespace vn::app {

inline constexpr std::uint32_t kAppMessageBase = 0x8000;  // WM_APP

// Each id is the base plus the entry's offset; an offset of 3 would give 0x8003.
enum class MainWindowMessage : std::uint32_t {
#define VN_MAIN_WINDOW_MESSAGE(name, offset, payload) name = kAppMessageBase + (offset),
#include "App/Shell/MainWindowMessages.def"
#undef VN_MAIN_WINDOW_MESSAGE
};

enum class MessagePayload { Value, Token };

struct MainWindowMessageInfo {
    std::string_view name;
    MainWindowMessage message;
    MessagePayload payload;
};

inline constexpr MainWindowMessageInfo kMainWindowMessages[] = {
#define VN_MAIN_WINDOW_MESSAGE(name, offset, payload) {#name, MainWindowMessage::name, MessagePayload::payload},
#include "App/Shell/MainWindowMessages.def"
#undef VN_MAIN_WINDOW_MESSAGE
};
// Adding or removing a list entry stops the build until this count is changed too.
static_assert(std::size(kMainWindowMessages) == 27);

constexpr std::uint32_t MessageId(MainWindowMessage message) { return static_cast<std::uint32_t>(message); }

}  // namespace vn::app
