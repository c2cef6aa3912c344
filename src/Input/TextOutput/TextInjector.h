#pragma once
// The typing thread's body for one autocorrect correction or undo: erase what differs, paste or type
// the replacement, type the swallowed boundary key again and send the completion marker that ends the
// hooks' typing state; with the clipboard, put the user's clipboard back afterwards.
//
// The paste itself (a clipboard owner window answering the application's render request) is the
// platform's; here it is an IPasteOwner. Everything else is portable and goes through the input sink.
//
// Thread: a typing thread (one per correction). Never throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "Input/InputEvent.h"
#include "Input/TextOutput/SharedClipboardState.h"

namespace vn::input {

struct TypingSettings {
    bool useClipboard = false;
    bool restoreClipboard = true;
    std::chrono::milliseconds restoreDelay{150};
    bool undoKeepsEnding = false;
    std::chrono::milliseconds delay{0};  // between characters; 0 means no pacing
};

// One correction's clipboard offer (a message-only window that renders the text on request).
class IPasteOwner {
public:
    virtual ~IPasteOwner() = default;
    // Offers the text on the clipboard by delayed rendering; false when the clipboard could not be
    // taken (the text is wiped then).
    virtual bool SetText(std::u16string text) = 0;
    // Sends Ctrl+V and waits for the application to take the text; falls back to typing it. True when
    // the text reached the application completely.
    virtual bool PasteText(std::chrono::milliseconds delay, const std::stop_token& stop) = 0;
    // The clipboard sequence number after the owner's last clipboard operation.
    virtual std::uint32_t SequenceNumber() const = 0;
    // Waits while handling the thread's messages; false when stopped.
    virtual bool PumpMessagesFor(std::chrono::milliseconds duration, const std::stop_token& stop) = 0;
};
using PasteOwnerFactory = std::function<std::unique_ptr<IPasteOwner>()>;

// Types the text as Unicode key events (line breaks as Enter), one character group per call, waiting
// the delay before each; true only when nothing stopped it and every group was sent in full.
bool TypeUnicodeText(std::u16string_view text, std::chrono::milliseconds delay, const std::stop_token& stop);

// Types the swallowed key of a correction again: Backspace for an undo, else its boundary.
void TypeSwallowedKey(const AutocorrectMatchEvent::Payload& payload);

void ApplyCorrection(const AutocorrectMatchEvent::Payload& payload, const TypingSettings& settings,
                     const std::stop_token& stop, const PasteOwnerFactory& pasteOwners,
                     SharedClipboardState& clipboard);

}  // namespace vn::input
