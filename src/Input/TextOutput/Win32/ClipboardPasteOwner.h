#pragma once
// One correction's clipboard offer: a message-only window (class "Vantrel.AutocorrectPaste") that puts
// the replacement on the clipboard by delayed rendering and hands it out only when the application the
// paste keys went to asks for it (a clipboard monitor or another program asking first gets nothing).
// The text never enters the clipboard history or the cloud clipboard, and is wiped as soon as it was
// handed out or the offer was taken back.
//
// Thread: the typing thread that made it (its message pumping answers the render requests).
#include <windows.h>

#include <atomic>
#include <string>

#include "Input/TextOutput/TextInjector.h"

namespace vn::input {

class ClipboardPasteOwner final : public IPasteOwner {
public:
    ClipboardPasteOwner();
    ~ClipboardPasteOwner() override;
    ClipboardPasteOwner(const ClipboardPasteOwner&) = delete;
    ClipboardPasteOwner& operator=(const ClipboardPasteOwner&) = delete;

    bool Created() const { return window_ != nullptr; }
    HWND Window() const { return window_; }

    bool SetText(std::u16string text) override;
    bool PasteText(std::chrono::milliseconds delay, const std::stop_token& stop) override;
    std::uint32_t SequenceNumber() const override { return sequence_; }
    bool PumpMessagesFor(std::chrono::milliseconds duration, const std::stop_token& stop) override;

    bool Rendered() const { return rendered_; }
    DWORD ReceivingProcess() const { return receiver_; }

private:
    static LRESULT CALLBACK PasteOwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void Render();
    void RenderAll();
    std::uint32_t SendPasteKeys(std::chrono::milliseconds delay, const std::stop_token& stop, std::size_t& wanted);
    void WithdrawOffer();
    void WipeText();

    HWND window_ = nullptr;
    std::u16string text_;
    bool set_ = false;
    bool armed_ = false;
    bool rendered_ = false;
    bool replaced_ = false;
    bool emptying_ = false;
    bool abandoned_ = false;
    std::uint32_t sequence_ = 0;
    DWORD receiver_ = 0;
    DWORD targets_[3] = {};
};

// Opens the clipboard for the window: up to 20 attempts, handling sent messages for up to 5 ms between.
bool OpenClipboardWithRetry(HWND window);

// A paste owner for each correction (empty when its window could not be made).
PasteOwnerFactory Win32PasteOwnerFactory();

}  // namespace vn::input
