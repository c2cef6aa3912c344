// Values the desktop hands back that anyone may have edited: the autostart command from the registry,
// and saved window rectangles with the monitors' work areas. The program path is always a piece of the
// command: without quotation marks when quoted, else without spaces; a fitted rectangle keeps its size and its maximized state, and every
// overlap is a share from 0 to 100.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/Shell/DesktopIntegration.h"
#include "Presentation/WindowPlacementFit.h"

namespace {

std::int32_t TakeInt(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

vn::input::ScreenRect TakeRect(const std::uint8_t*& data, std::size_t& size) {
    vn::input::ScreenRect rect;
    rect.left = TakeInt(data, size);
    rect.top = TakeInt(data, size);
    rect.right = TakeInt(data, size);
    rect.bottom = TakeInt(data, size);
    return rect;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string command;
    for (std::size_t i = 0; i + 1 < size && i < 1200; i += 2)
        command.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::u16string program = vn::app::ExtractProgramPath(command);
    if (!command.empty() && command.front() == u'"' && program.find(u'"') != std::u16string::npos) std::abort();
    if (program.find(u' ') != std::u16string::npos && (command.empty() || command.front() != u'"')) std::abort();
    if (!program.empty() && command.find(program) == std::u16string::npos) std::abort();

    const vn::app::SavedPlacement saved{TakeRect(data, size), (size % 2) == 1};
    const vn::input::ScreenRect primary = TakeRect(data, size);
    std::vector<vn::input::ScreenRect> areas;
    while (size >= 16 && areas.size() < 8) areas.push_back(TakeRect(data, size));
    for (const auto& area : areas) {
        const double share = vn::app::OverlapPercent(saved.rect, area);
        if (!(share >= 0.0 && share <= 100.0)) std::abort();
    }
    const vn::app::SavedPlacement fitted = vn::app::FitRectToMonitors(saved, areas, primary);
    if (fitted.maximized != saved.maximized) std::abort();
    // The size stays unless the moved rectangle would leave the 32-bit range (it is then held at its edge).
    const bool inRange = fitted.rect.left != INT32_MIN && fitted.rect.left != INT32_MAX &&
                         fitted.rect.right != INT32_MIN && fitted.rect.right != INT32_MAX &&
                         fitted.rect.top != INT32_MIN && fitted.rect.top != INT32_MAX &&
                         fitted.rect.bottom != INT32_MIN && fitted.rect.bottom != INT32_MAX;
    if (inRange && (fitted.rect.Width() != saved.rect.Width() || fitted.rect.Height() != saved.rect.Height()))
        std::abort();
    return 0;
}
