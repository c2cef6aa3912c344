// The typing guard between the user's keys and the program's own output. Each input byte is one step:
// a user key press or release (of eight keys), the start of a replacement, the program's completion
// marker (sometimes lost), the end-of-replay marker of the last replay (sometimes lost), a timer tick
// (upkeep or replay) or a clock step. What the application receives (keys that pass and replayed keys)
// must be the user's keys in typed order, none twice, and no release before its press.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "Input/Hooks/TypingGuard.h"
#include "Input/Injection/InjectedInputTags.h"
#include "Input/Injection/RecordingInputSink.h"

namespace {

using namespace vn::input;
using namespace std::chrono_literals;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "typing_guard: %s\n", what);
    std::abort();
}

struct UserKey {
    std::uint8_t vk;
    bool release;
    std::uint32_t serial;  // order of typing
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TypingGuard guard;
    RecordingInputSink sink;
    InputTime now = InputTime{} + 1h;
    bool replayTimer = false;
    bool down[8] = {};
    std::uint32_t serial = 0;
    std::vector<UserKey> typed;       // what the user typed, in order
    std::vector<UserKey> received;    // what reached the application
    std::deque<UserKey> heldShadow;   // the keys the guard holds, in its order
    bool storeFull = false;           // a key passed its own held entries for want of room
    if (size > 0) guard.SetTypingDelay(std::chrono::milliseconds(data[0] % 3 == 0 ? 0 : 30));

    const auto deliverReplays = [&] {
        for (const auto& entry : sink.Entries()) {
            const auto* records = std::get_if<std::vector<InputRecord>>(&entry);
            if (!records) continue;
            for (const InputRecord& record : *records) {
                if (record.ki.dwExtraInfo == kReplayEndMarkerTag) continue;
                if (heldShadow.empty()) Fail("a replayed key that was never held");
                const UserKey key = heldShadow.front();
                heldShadow.pop_front();
                if (key.vk != record.ki.wVk || key.release != ((record.ki.dwFlags & kKeyEventKeyUp) != 0))
                    Fail("replayed key differs from the held one");
                received.push_back(key);
            }
        }
        sink.Clear();
    };
    // Lost end markers are simulated by not delivering them; the guard's own time limit covers them.
    for (std::size_t i = 1; i < size; ++i) {
        const std::uint8_t step = data[i];
        switch (step >> 5) {
            case 0:
            case 1: {  // a user key
                const std::uint8_t k = step & 7;
                const bool release = down[k];
                down[k] = !down[k];
                const UserKey key{static_cast<std::uint8_t>('A' + k), release, serial++};
                typed.push_back(key);
                if (guard.Active() &&
                    guard.TryHold({key.vk, static_cast<std::uint8_t>(release ? TypingGuard::kKeyUp : 0), 0, 0}, false)) {
                    heldShadow.push_back(key);
                } else {
                    if (!heldShadow.empty() && !release) {
                        // A key passing while others are held reorders: only allowed once hold-all is off.
                        if (guard.HoldAll()) Fail("a key passed while holding all");
                    }
                    // A key with entries still held must wait behind them, unless the store is full (its
                    // last slots are kept for the releases of held presses): then order per key is lost.
                    for (const UserKey& waiting : heldShadow) {
                        if (waiting.vk != key.vk) continue;
                        if (guard.HeldCount() + 8 < TypingGuard::kCapacity) Fail("a key passed its own held entries");
                        storeFull = true;
                    }
                    received.push_back(key);
                }
                break;
            }
            case 2: if (guard.StartTyping(now)) {} break;
            case 3:
                if ((step & 3) != 0 && guard.OnCompletionMarker()) replayTimer = true;
                break;
            case 4:
                if ((step & 3) != 0 && guard.ReplayInFlight()) guard.OnReplayEndMarker();
                break;
            case 5: {
                const auto result = guard.Upkeep(now, replayTimer, sink);
                if (result.startReplayTimer) replayTimer = true;
                deliverReplays();
                break;
            }
            case 6:
                if (replayTimer && !guard.ReplayHeldBackKeys(now, sink)) replayTimer = false;
                deliverReplays();
                break;
            default: now += std::chrono::milliseconds(10 * (step & 31)); break;
        }
    }
    guard.Flush(sink);
    deliverReplays();
    if (!heldShadow.empty()) Fail("keys left held after the flush");
    // Every typed key arrives once; per key, presses and releases alternate starting with a press.
    if (received.size() != typed.size()) Fail("a key was lost or doubled");
    if (storeFull) return 0;
    bool isDown[8] = {};
    std::vector<bool> seen(serial, false);
    for (const UserKey& key : received) {
        if (seen[key.serial]) Fail("a key arrived twice");
        seen[key.serial] = true;
        const int k = key.vk - 'A';
        if (key.release != isDown[k]) Fail("a release before its press");
        isDown[k] = !isDown[k];
    }
    return 0;
}
