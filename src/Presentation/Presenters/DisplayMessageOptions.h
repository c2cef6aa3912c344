#pragma once
// The content and look of one display message, as the message builtins checked them.
#include <cstdint>
#include <string>

namespace vn::app {

struct DisplayMessageOptions {
    std::u16string title;
    std::u16string message;
    std::int32_t durationMs = 0;  // 0 keeps the message open
    double opacity = 1.0;
    std::int32_t location = 1;  // 0-8 the nine places of the work area, 9 the point below
    std::int32_t pointX = 0;
    std::int32_t pointY = 0;
    bool usePrimaryScreen = true;
    std::u16string titleFontFamily = u"Segoe UI";
    std::int32_t titleFontSize = 14;
    bool titleBold = false;
    bool titleItalic = false;
    std::int32_t titleAlignment = 0;  // 0 left, 1 centre, 2 right
    std::u16string messageFontFamily = u"Segoe UI";
    std::int32_t messageFontSize = 14;
    bool messageBold = false;
    bool messageItalic = false;
    std::int32_t messageAlignment = 0;
    std::uint32_t backgroundArgb = 0xFF202020;
    std::uint32_t textArgb = 0xFFFFFFFF;
    std::int32_t innerMargin = 15;  // pixels at 96 DPI

    bool operator==(const DisplayMessageOptions&) const = default;
};

inline constexpr std::int32_t kMessageLocationAtPoint = 9;

}  // namespace vn::app
