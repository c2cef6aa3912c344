#pragma once
// The gesture capture's records to the main window: each goes through the window's payload table, so a
// message never carries a pointer, and a record whose post fails is released here (the hand-back then
// does not happen).
//
// Thread: the input event worker posts; the main thread handles the messages.
#include <memory>
#include <utility>

#include "App/Win32/MainWindow.h"
#include "Input/Gestures/GestureCaptureAction.h"

namespace vn::app {

class CaptureMainWindowPoster final : public input::ICaptureMainWindow {
public:
    // The main window outlives the input side.
    explicit CaptureMainWindowPoster(MainWindow& window) : window_(window) {}

    void HandBackTap(const DrawButtonHandBack& record) override {
        window_.PostWithPayload(MainWindowMessage::HandBackDrawButton, 0, std::make_shared<DrawButtonHandBack>(record));
    }
    void HandBackPress(const DrawButtonClickHandBack& record) override {
        window_.PostWithPayload(MainWindowMessage::HandBackDrawButtonClick, 0,
                                std::make_shared<DrawButtonClickHandBack>(record));
    }
    void CompleteSwallowedKeyUps(std::vector<std::uint32_t> virtualKeys) override {
        window_.PostWithPayload(MainWindowMessage::CompleteSwallowedKeyUps, 0,
                                std::make_shared<SwallowedKeyUps>(SwallowedKeyUps{std::move(virtualKeys)}));
    }
    void HandBackClickInPlace(const DrawButtonClickHandBack& record) override {
        window_.PostWithPayload(MainWindowMessage::HandBackDrawButtonClickInPlace, 0,
                                std::make_shared<DrawButtonClickHandBack>(record));
    }
    void EndTimedOutCapture(std::uint8_t button, std::int32_t captureSequence) override {
        window_.Post(MainWindowMessage::CaptureTimedOut, button,
                     static_cast<LPARAM>(static_cast<std::uint32_t>(captureSequence)));
    }

private:
    MainWindow& window_;
};

}  // namespace vn::app
