/*
 * Gathers lines from any thread under one mutex and lets a single outstanding post stand for the
 * whole batch. Push and RequestClear share postPending_, so whichever comes first asks for the
 * post, and TakeAll drops the mark so that the next call asks again. The two free functions then
 * turn a taken batch into one text and measure how much to cut from the start of the box.
 */
#include "Console/ConsoleLineQueue.h"

#include <utility>

namespace vn::app {

ConsoleLineQueue::PushOutcome ConsoleLineQueue::Push(std::u16string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    if (postPending_) return PushOutcome::Queued;
    postPending_ = true;
    return PushOutcome::PostNeeded;
}

ConsoleLineQueue::PushOutcome ConsoleLineQueue::RequestClear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    clearPending_ = true;
    if (postPending_) return PushOutcome::Queued;
    postPending_ = true;
    return PushOutcome::PostNeeded;
}

// Only the mark is dropped: the lines and a pending clear stay queued and go out with the next
// batch.
void ConsoleLineQueue::PostFailed() {
    std::lock_guard lock(mutex_);
    postPending_ = false;
}

std::vector<std::u16string> ConsoleLineQueue::TakeAll(bool* clearFirst) {
    std::lock_guard lock(mutex_);
    postPending_ = false;
    // With a null clearFirst a pending clear stays set, for a later call that does ask.
    if (clearFirst) *clearFirst = std::exchange(clearPending_, false);
    return std::exchange(lines_, {});
}

void ConsoleLineQueue::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    postPending_ = false;
    clearPending_ = false;
}

std::u16string ConsoleBatchText(const std::vector<std::u16string>& lines, std::uint32_t limit) {
    std::size_t first = 0;
    // With 5 lines and a limit of 3, first becomes 2 and the two oldest lines are left out.
    if (limit != 0 && lines.size() > limit) first = lines.size() - limit;
    std::size_t length = 0;
    for (std::size_t i = first; i < lines.size(); ++i) length += lines[i].size() + 2;
    std::u16string text;
    text.reserve(length);
    for (std::size_t i = first; i < lines.size(); ++i) {
        text += lines[i];
        text += u"\r\n";
    }
    return text;
}

std::size_t ConsoleTrimLength(std::u16string_view text, std::uint32_t limit) {
    if (limit == 0) return 0;
    // Lines as the text box counts them: every LF ends one (a lone CR does not).
    std::size_t lines = 0;
    for (const char16_t unit : text)
        if (unit == u'\n') ++lines;
    if (lines <= limit) return 0;
    // With 5 line ends and a limit of 3, excess is 2: the second LF brings it to 0, and the cut
    // falls just after it.
    std::size_t excess = lines - limit;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' && --excess == 0) return i + 1;
    return 0;
}

}  // namespace vn::app
