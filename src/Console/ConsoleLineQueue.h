#pragma once
// One of the console's line queues (System, User, Script pane): any thread appends, the main thread
// takes the whole batch out when the queue's flush message arrives.
//
// A queue asks for a post only when it turns non-empty (and again after the poster reports a failed
// post), so a burst of lines costs one message: a post per line could fill the main thread's message
// queue and make other posts fail.
// Thread: any; guarded by its own mutex.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vn::app {

class ConsoleLineQueue {
public:
    enum class [[nodiscard]] PushOutcome { Queued, PostNeeded };

    PushOutcome Push(std::u16string line);
    // Asks for the text box to be emptied: the lines queued so far go, and the next batch taken says to
    // empty the box before inserting it, so a line pushed after the request is never cleared with them.
    PushOutcome RequestClear();
    // The post asked for by Push did not go out: the next line asks again.
    void PostFailed();
    // `clearFirst`, when given, says whether the box is to be emptied before the lines go in.
    std::vector<std::u16string> TakeAll(bool* clearFirst = nullptr);
    void Clear();

private:
    std::mutex mutex_;
    std::vector<std::u16string> lines_;
    bool postPending_ = false;
    bool clearPending_ = false;
};

// What one flush inserts into a text box: the newest `limit` lines of the batch (all when limit is 0),
// each followed by CR LF, as one text.
std::u16string ConsoleBatchText(const std::vector<std::u16string>& lines, std::uint32_t limit);

// Where a text box that keeps the newest `limit` lines must be cut after an insertion: the number of
// UTF-16 units to remove from its start (0 for none). Every line in the text ends in CR LF.
std::size_t ConsoleTrimLength(std::u16string_view text, std::uint32_t limit);

}  // namespace vn::app
