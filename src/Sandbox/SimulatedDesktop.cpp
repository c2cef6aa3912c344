#include "Sandbox/SimulatedDesktop.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace vn::sandbox {
namespace {

// Where a minimized window sits as far as anyone looking at the desktop can tell.
constexpr WindowRect kMinimizedRect{-32000, -32000, 160, 28};
// The title part of a dialog's effect text, ahead of its message or prompt.
constexpr std::size_t kMaxDialogTitle = 64;

constexpr std::uint8_t kAnswerOk = 1;
constexpr std::uint8_t kAnswerCancel = 2;
constexpr std::uint8_t kAnswerAbort = 3;
constexpr std::uint8_t kAnswerRetry = 4;
constexpr std::uint8_t kAnswerIgnore = 5;
constexpr std::uint8_t kAnswerYes = 6;
constexpr std::uint8_t kAnswerNo = 7;

constexpr std::int32_t kKeyBackspace = 8;
constexpr std::int32_t kKeyEnter = 13;

struct ButtonSet {
    std::uint8_t count;
    std::uint8_t buttons[3];
};

// Indexed by the button set code; the first button is the default answer.
constexpr ButtonSet kButtonSets[] = {
    {1, {kAnswerOk, 0, 0}},
    {2, {kAnswerOk, kAnswerCancel, 0}},
    {2, {kAnswerYes, kAnswerNo, 0}},
    {3, {kAnswerYes, kAnswerNo, kAnswerCancel}},
    {2, {kAnswerRetry, kAnswerCancel, 0}},
    {3, {kAnswerAbort, kAnswerRetry, kAnswerIgnore}},
};

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The first `count` units; one fewer when the cut would leave the first half of a pair behind.
std::u16string_view First(std::u16string_view text, std::size_t count) {
    if (text.size() <= count) return text;
    if (count > 0 && IsHighSurrogate(text[count - 1]) && IsLowSurrogate(text[count])) --count;
    return text.substr(0, count);
}

// The last `count` units; one fewer when the cut would start on the second half of a pair.
std::u16string_view Last(std::u16string_view text, std::size_t count) {
    if (text.size() <= count) return text;
    std::size_t start = text.size() - count;
    if (IsLowSurrogate(text[start]) && IsHighSurrogate(text[start - 1])) ++start;
    return text.substr(start);
}

void KeepFirst(std::u16string& text, std::size_t count) { text.resize(First(text, count).size()); }
void KeepLast(std::u16string& text, std::size_t count) { text.erase(0, text.size() - Last(text, count).size()); }

// Half-open containment, worked out in 64 bits so an edge at the end of the 32-bit range cannot wrap.
bool Holds(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, std::int64_t px,
           std::int64_t py) {
    return px >= left && px < left + width && py >= top && py < top + height;
}

// Length of the overlap of [a, a + aLength) and [b, b + bLength); 0 when they do not meet.
std::int64_t Overlap(std::int64_t a, std::int64_t aLength, std::int64_t b, std::int64_t bLength) {
    const std::int64_t low = std::max(a, b);
    const std::int64_t high = std::min(a + aLength, b + bLength);
    return high > low ? high - low : 0;
}

// Distance from a point to a span of cells [left, left + length - 1] along one axis; never negative.
std::uint64_t AxisDistance(std::int64_t left, std::int64_t length, std::int64_t point) {
    const std::int64_t right = left + length - 1;
    const std::int64_t distance = std::max({left - point, std::int64_t{0}, point - right});
    return static_cast<std::uint64_t>(distance);
}

// One cursor coordinate carried from a source span to a target span, keeping its relative place.
std::int32_t CarryAcross(std::int32_t point, std::int32_t sourceLeft, std::int32_t sourceLength,
                         std::int32_t targetLeft, std::int32_t targetLength) {
    const double fraction = static_cast<double>(std::int64_t{point} - sourceLeft) /
                            static_cast<double>(std::max<std::int64_t>(sourceLength, 1));
    // Rounding halves away from zero; anything far past the 32-bit range saturates below, so holding the
    // product to a range a 64-bit conversion can take loses nothing.
    const double product = std::clamp(std::round(fraction * targetLength), -0x1p40, 0x1p40);
    return Saturate32(std::int64_t{targetLeft} + static_cast<std::int64_t>(product));
}

bool IsShownAndRestored(const SandboxWindowSpec& window) {
    return !window.closed && !window.hidden && window.state != WindowState::Minimized;
}

}  // namespace

// --- Building ---

bool SimulatedDesktop::AddMonitor(const SimulatedMonitor& monitor) {
    if (monitors_.size() >= kMaxMonitors || monitor.width < 1 || monitor.height < 1 || monitor.workWidth < 1 ||
        monitor.workHeight < 1 || monitor.dpi < 96 || monitor.dpi > 480)
        return false;
    monitors_.push_back(monitor);
    return true;
}

bool SimulatedDesktop::AddWindow(SandboxWindowSpec window) {
    if (windows_.size() >= kMaxWindows || window.id == 0 || window.width < 1 || window.height < 1) return false;
    for (const SandboxWindowSpec& existing : windows_)
        if (existing.id == window.id) return false;
    window.closed = false;
    KeepFirst(window.title, kMaxWorldText);
    KeepLast(window.text, kMaxWorldText);
    const std::int32_t id = window.id;
    const bool topmost = window.topmost;
    windows_.push_back(std::move(window));
    if (!topmost) {
        zOrder_.push_back(id);
        return true;
    }
    // Behind the topmost windows already there, so a request listed front to back keeps its order.
    auto it = std::find_if(zOrder_.begin(), zOrder_.end(), [this](std::int32_t entry) {
        const SandboxWindowSpec* other = FindWindow(entry);
        return other && !other->topmost;
    });
    zOrder_.insert(it, id);
    return true;
}

bool SimulatedDesktop::SetForegroundWindow(std::int32_t id) {
    if (id != 0 && !FindWindow(id)) return false;
    foregroundId_ = id;
    return true;
}

void SimulatedDesktop::SetClipboardText(std::u16string_view text) {
    clipboardText_.assign(First(text, kMaxWorldText));
    clipboardFormat_ = clipboardText_.empty() ? ClipboardContent::Nothing : ClipboardContent::Text;
}

bool SimulatedDesktop::AddMessageBoxAnswer(std::uint8_t answer) {
    if (messageBoxAnswers_.size() >= kMaxMessageBoxAnswers) return false;
    messageBoxAnswers_.push_back(answer);
    return true;
}

// --- Lookups ---

SandboxWindowSpec* SimulatedDesktop::FindWindow(std::int32_t id) {
    for (SandboxWindowSpec& window : windows_)
        if (window.id == id && !window.closed) return &window;
    return nullptr;
}

const SandboxWindowSpec* SimulatedDesktop::FindWindow(std::int32_t id) const {
    for (const SandboxWindowSpec& window : windows_)
        if (window.id == id && !window.closed) return &window;
    return nullptr;
}

std::size_t SimulatedDesktop::MonitorOfWindow(const SandboxWindowSpec& window) const {
    const std::int64_t x = window.x;
    const std::int64_t y = window.y;
    const std::int64_t width = window.width;
    const std::int64_t height = window.height;
    // Division truncates toward zero, as the centre of a window is defined.
    const std::int64_t centreX = x + width / 2;
    const std::int64_t centreY = y + height / 2;
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        const SimulatedMonitor& m = monitors_[i];
        if (Holds(m.x, m.y, m.width, m.height, centreX, centreY)) return i;
    }
    std::size_t best = 0;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        const SimulatedMonitor& m = monitors_[i];
        // Each overlap is below 2^31, so the product stays below 2^62.
        const std::int64_t area = Overlap(x, width, m.x, m.width) * Overlap(y, height, m.y, m.height);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

std::size_t SimulatedDesktop::MonitorAtPoint(std::int32_t x, std::int32_t y) const {
    std::size_t best = 0;
    unsigned __int128 bestDistance = 0;
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        const SimulatedMonitor& m = monitors_[i];
        if (Holds(m.x, m.y, m.width, m.height, x, y)) return i;
        // Each axis distance is below 2^33, so the sum of squares needs more than 64 bits.
        const unsigned __int128 dx = AxisDistance(m.x, m.width, x);
        const unsigned __int128 dy = AxisDistance(m.y, m.height, y);
        const unsigned __int128 distance = dx * dx + dy * dy;
        if (i == 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::int32_t SimulatedDesktop::WindowAtPoint(std::int32_t x, std::int32_t y) const {
    for (std::int32_t id : zOrder_) {
        const SandboxWindowSpec* window = FindWindow(id);
        if (!window || !IsShownAndRestored(*window)) continue;
        const WindowRect rect = EffectiveRect(*window);
        if (Holds(rect.x, rect.y, rect.width, rect.height, x, y)) return id;
    }
    return 0;
}

WindowRect SimulatedDesktop::EffectiveRect(const SandboxWindowSpec& window) const {
    switch (window.state) {
        case WindowState::Minimized: return kMinimizedRect;
        case WindowState::Maximized: return WorkAreaOf(window);
        default: return WindowRect{window.x, window.y, window.width, window.height};
    }
}

WindowRect SimulatedDesktop::WorkAreaOf(const SandboxWindowSpec& window) const {
    if (monitors_.empty()) return WindowRect{window.x, window.y, window.width, window.height};
    const SimulatedMonitor& m = monitors_[MonitorOfWindow(window)];
    return WindowRect{m.workX, m.workY, m.workWidth, m.workHeight};
}

// --- Window changes ---

bool SimulatedDesktop::MoveWindowTo(std::int32_t id, std::int32_t x, std::int32_t y) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window) return false;
    return SetWindowBounds(id, x, y, window->width, window->height);
}

bool SimulatedDesktop::SetWindowBounds(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window) return false;
    // Placing a maximized window ends its maximized state; a minimized one stays minimized and only the
    // rectangle it will come back to changes.
    if (window->state == WindowState::Maximized) window->state = WindowState::Normal;
    window->x = x;
    window->y = y;
    window->width = std::max(width, 1);
    window->height = std::max(height, 1);
    LogWindowState(*window);
    return true;
}

bool SimulatedDesktop::SetWindowTopmost(std::int32_t id, bool topmost) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window) return false;
    if (window->topmost != topmost) {
        window->topmost = topmost;
        LogWindowState(*window);
    }
    RaiseInZOrder(id);
    return true;
}

bool SimulatedDesktop::ActivateWindow(std::int32_t id) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window) return false;
    if (window->state == WindowState::Minimized) {
        window->state = window->restoreMaximized ? WindowState::Maximized : WindowState::Normal;
        window->restoreMaximized = false;
        LogWindowState(*window);
    }
    RaiseInZOrder(id);
    if (foregroundId_ != id) {
        foregroundId_ = id;
        SandboxEffect effect;
        effect.kind = SandboxEffectKind::Foreground;
        effect.windowId = id;
        AppendEffect(std::move(effect));
    }
    return true;
}

bool SimulatedDesktop::SetWindowTitle(std::int32_t id, std::u16string_view title) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window) return false;
    window->title.assign(First(title, kMaxWorldText));
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::WindowTitle;
    effect.windowId = id;
    effect.text = window->title;
    AppendEffect(std::move(effect));
    return true;
}

bool SimulatedDesktop::SendWindowToMonitor(std::int32_t id, std::size_t monitorIndex, bool mouseFollows) {
    SandboxWindowSpec* window = FindWindow(id);
    if (!window || monitorIndex >= monitors_.size()) return false;
    const SimulatedMonitor& source = monitors_[MonitorOfWindow(*window)];
    const SimulatedMonitor& target = monitors_[monitorIndex];

    // The offset from the work area's corner is kept, then pulled back inside the target work area; a
    // window larger than that area lines up with its left or top edge.
    const auto place = [](std::int64_t position, std::int64_t sourceStart, std::int64_t targetStart,
                          std::int64_t targetLength, std::int64_t size) {
        const std::int64_t moved = position - sourceStart + targetStart;
        const std::int64_t highest = std::max(targetStart, targetStart + targetLength - size);
        return Saturate32(std::clamp(moved, targetStart, highest));
    };
    window->x = place(window->x, source.workX, target.workX, target.workWidth, window->width);
    window->y = place(window->y, source.workY, target.workY, target.workHeight, window->height);
    LogWindowState(*window);

    if (mouseFollows) {
        const std::int32_t cursorX = CarryAcross(cursorX_, source.x, source.width, target.x, target.width);
        const std::int32_t cursorY = CarryAcross(cursorY_, source.y, source.height, target.y, target.height);
        MoveCursor(cursorX, cursorY);
    }
    return true;
}

// --- Z-order and foreground ---

void SimulatedDesktop::RaiseInZOrder(std::int32_t id) {
    const SandboxWindowSpec* window = FindWindow(id);
    if (!window) return;
    RemoveFromZOrder(id);
    auto it = zOrder_.begin();
    if (!window->topmost) {
        it = std::find_if(zOrder_.begin(), zOrder_.end(), [this](std::int32_t entry) {
            const SandboxWindowSpec* other = FindWindow(entry);
            return other && !other->topmost;
        });
    }
    zOrder_.insert(it, id);
    LogZOrderPosition(id);
}

void SimulatedDesktop::RemoveFromZOrder(std::int32_t id) { std::erase(zOrder_, id); }

void SimulatedDesktop::LogZOrderPosition(std::int32_t id) {
    const auto it = std::find(zOrder_.begin(), zOrder_.end(), id);
    if (it == zOrder_.end()) return;
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::ZOrder;
    effect.windowId = id;
    effect.x = static_cast<std::int32_t>(it - zOrder_.begin());
    AppendEffect(std::move(effect));
}

void SimulatedDesktop::PickNextForeground(std::int32_t excludedId) {
    std::int32_t next = 0;
    for (std::int32_t id : zOrder_) {
        const SandboxWindowSpec* window = FindWindow(id);
        if (id != excludedId && window && IsShownAndRestored(*window)) {
            next = id;
            break;
        }
    }
    foregroundId_ = next;
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::Foreground;
    effect.windowId = next;
    AppendEffect(std::move(effect));
}

// --- Logging ---

void SimulatedDesktop::AppendEffect(SandboxEffect effect) {
    // A stopped run records nothing more, whichever limit stopped it.
    if (stopFlag_ || effects_.size() >= kMaxEffects) {
        stopFlag_ = true;
        return;
    }
    effect.time = std::max(clockMs_, 0);
    effect.line = currentLine_;
    // The reply sends no more than this, and a script printing huge texts must not pin memory for them.
    if (effect.text.size() > kMaxEffectText) {
        KeepFirst(effect.text, kMaxEffectText);
        effect.text.shrink_to_fit();
    }
    effects_.push_back(std::move(effect));
}

void SimulatedDesktop::LogWindowState(const SandboxWindowSpec& window) {
    const WindowRect rect = EffectiveRect(window);
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::WindowState;
    effect.windowId = window.id;
    effect.state = static_cast<std::uint8_t>(window.state);
    effect.flags = static_cast<std::uint8_t>((window.topmost ? kEffectTopmost : 0) |
                                             (window.closed ? kEffectClosed : 0) | (window.hidden ? kEffectHidden : 0));
    effect.x = rect.x;
    effect.y = rect.y;
    effect.width = rect.width;
    effect.height = rect.height;
    AppendEffect(std::move(effect));
}

void SimulatedDesktop::LogWindowText(const SandboxWindowSpec& window) {
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::WindowText;
    effect.windowId = window.id;
    effect.text = window.text;
    AppendEffect(std::move(effect));
}

// --- Cursor, keys, text and clipboard ---

void SimulatedDesktop::MoveCursor(std::int32_t x, std::int32_t y) {
    cursorX_ = x;
    cursorY_ = y;
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::CursorMove;
    effect.x = x;
    effect.y = y;
    AppendEffect(std::move(effect));
}

void SimulatedDesktop::PressButton(std::int32_t button, std::int32_t action) {
    const std::int32_t under = WindowAtPoint(cursorX_, cursorY_);
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::MouseButton;
    effect.windowId = under;
    effect.x = cursorX_;
    effect.y = cursorY_;
    effect.width = button;
    effect.height = action;
    AppendEffect(std::move(effect));
    // Pressing (or clicking) on a window brings it forward; letting go does not.
    if (action != kButtonUp && under != 0) ActivateWindow(under);
}

void SimulatedDesktop::TypeText(std::u16string_view text) {
    SandboxWindowSpec* window = FindWindow(foregroundId_);
    if (!window || text.empty()) return;
    // Only the tail survives, so a huge text is never copied whole.
    window->text.append(Last(text, kMaxWorldText));
    KeepLast(window->text, kMaxWorldText);
    LogWindowText(*window);
}

void SimulatedDesktop::SendKey(std::int32_t virtualKey, std::int32_t mode) {
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::Key;
    effect.windowId = foregroundId_;
    effect.x = virtualKey;
    effect.y = mode;
    AppendEffect(std::move(effect));
    if (mode == kKeyUp) return;
    SandboxWindowSpec* window = FindWindow(foregroundId_);
    if (!window) return;
    if (virtualKey == kKeyBackspace) {
        if (window->text.empty()) return;
        // A character outside the first plane goes as a whole, never half of it.
        const std::size_t size = window->text.size();
        const bool pair = size >= 2 && IsLowSurrogate(window->text[size - 1]) && IsHighSurrogate(window->text[size - 2]);
        window->text.resize(size - (pair ? 2 : 1));
    } else if (virtualKey == kKeyEnter) {
        window->text.push_back(u'\n');
        KeepLast(window->text, kMaxWorldText);
    } else {
        return;
    }
    LogWindowText(*window);
}

void SimulatedDesktop::SendKeyCombo(std::u16string_view text) {
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::KeyCombo;
    effect.windowId = foregroundId_;
    effect.text.assign(First(text, kMaxEffectText));
    AppendEffect(std::move(effect));
}

void SimulatedDesktop::SetClipboard(ClipboardContent format, std::u16string_view text) {
    clipboardFormat_ = format;
    if (format == ClipboardContent::Nothing)
        clipboardText_.clear();
    else
        clipboardText_.assign(First(text, kMaxWorldText));
    ++clipboardSequence_;  // unsigned: wraps as the system's counter does
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::Clipboard;
    effect.x = static_cast<std::int32_t>(format);
    effect.text = clipboardText_;
    AppendEffect(std::move(effect));
}

void SimulatedDesktop::PasteClipboard() {
    if (clipboardFormat_ == ClipboardContent::Text) TypeText(clipboardText_);
}

// --- Clock ---

bool SimulatedDesktop::AdvanceClock(std::int64_t milliseconds) {
    const std::int64_t wait = std::clamp<std::int64_t>(milliseconds, 0, kMaxWaitMs);
    if (std::int64_t{clockMs_} + wait > kMaxClockMs) {
        stopFlag_ = true;
        return false;
    }
    if (wait == 0) return true;
    clockMs_ = static_cast<std::int32_t>(clockMs_ + wait);
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::Wait;
    effect.x = static_cast<std::int32_t>(wait);
    AppendEffect(std::move(effect));
    return true;
}

// --- Dialogs ---

namespace {

// The title cut to its part, then the rest, the whole cut to what an effect keeps; returns the title part's
// length for the effect's height.
std::int32_t DialogText(std::u16string_view title, std::u16string_view rest, std::u16string& out) {
    const std::u16string_view titlePart = First(title, kMaxDialogTitle);
    out.assign(titlePart);
    out.append(First(rest, kMaxEffectText - titlePart.size()));
    return static_cast<std::int32_t>(titlePart.size());
}

}  // namespace

std::uint8_t SimulatedDesktop::ShowMessageBox(std::u16string_view title, std::u16string_view message,
                                              std::uint8_t buttonSet, std::uint8_t icon) {
    // The callers pass a set 0..5; anything else is answered as the plain OK box.
    const ButtonSet& set = buttonSet < std::size(kButtonSets) ? kButtonSets[buttonSet] : kButtonSets[0];
    std::uint8_t answer = set.buttons[0];
    if (nextAnswerIndex_ < messageBoxAnswers_.size()) {
        // A scripted answer is used up even when it names no button of this box.
        const std::uint8_t scripted = messageBoxAnswers_[static_cast<std::size_t>(nextAnswerIndex_)];
        ++nextAnswerIndex_;
        for (std::uint8_t i = 0; i < set.count; ++i)
            if (set.buttons[i] == scripted) answer = scripted;
    }
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::MessageBox;
    effect.x = buttonSet;
    effect.y = icon;
    effect.width = answer;
    effect.height = DialogText(title, message, effect.text);
    AppendEffect(std::move(effect));
    return answer;
}

std::int32_t SimulatedDesktop::ShowChoiceList(std::u16string_view items) {
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::ChoiceList;
    effect.x = -1;
    effect.text.assign(First(items, kMaxEffectText));
    AppendEffect(std::move(effect));
    return -1;
}

std::u16string SimulatedDesktop::ShowInputBox(std::u16string_view title, std::u16string_view prompt,
                                              std::u16string_view defaultText) {
    SandboxEffect effect;
    effect.kind = SandboxEffectKind::InputBox;
    effect.height = DialogText(title, prompt, effect.text);
    AppendEffect(std::move(effect));
    return std::u16string(defaultText);
}

}  // namespace vn::sandbox
