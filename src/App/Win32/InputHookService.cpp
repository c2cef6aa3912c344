/*
 * Connects the hook manager to the main window, the active gesture profile and the script
 * services. The constructor wires up typed text and the clipboard; Start gathers the settings and
 * links into one argument set and then applies the profile. Typed-text requests leave as posted
 * window messages, while work handed back to the service is passed on to the manager. Plugin links
 * must be set before Start, which copies them.
 */
#include "App/Win32/InputHookService.h"

#include "App/Shell/ActiveGestureProfile.h"
#include "App/Shell/ReplacementClipboard.h"
#include "App/Shell/StartupState.h"
#include "App/Win32/MainWindow.h"
#include "Presentation/Presenters/PresentationRouter.h"
#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Input/Injection/HookThreadSettings.h"
#include "Scripting/Toasts/ToastService.h"

namespace vn::app {

InputHookService::InputHookService(MainWindow& mainWindow, SettingsSource settings, input::TrainingModeState& training)
    : mainWindow_(mainWindow), settings_(std::move(settings)), capturePoster_(mainWindow), training_(training) {
    // Typed text posts its requests through the two private overrides below, which send them to
    // the main window.
    manager_.TypedText().SetPoster(this);
    manager_.TypedText().SetProfileSource(&ActiveGestureProfile::Instance());
    input::ProcessClipboardState().Bind(ReplacementClipboardOperations());
}

bool InputHookService::PostExpansionRequest(std::shared_ptr<PendingExpansionRequest> request) {
    return mainWindow_.PostWithPayload(MainWindowMessage::PendingExpansionBoundary, 0, std::move(request));
}

bool InputHookService::PostAutocorrectMatch(std::shared_ptr<AutocorrectMatch> match) {
    return mainWindow_.PostWithPayload(MainWindowMessage::ApplyAutocorrectMatch, 0, std::move(match));
}

void InputHookService::Start(PresentationRouter& router) {
    ActiveGestureProfile& profile = ActiveGestureProfile::Instance();
    // Settings, safe mode and profile id are read at each start, so a restart picks up the current
    // ones.
    InputHookManager::StartArguments arguments{settings_(), SafeModeActive.load(), mainWindow_.Window(), profile.Id()};
    arguments.presenters = &router;
    arguments.captureMainWindow = &capturePoster_;
    arguments.activeProfile = &profile;
    arguments.pluginPreview = previewAction_;
    arguments.stylePicker = stylePicker_;
    arguments.training = &training_;
    manager_.Start(arguments);
    // The profile is applied only to a started manager, so this has to come after the manager's
    // own Start.
    ApplyActiveGestureProfile();
}

void InputHookService::ApplyActiveGestureProfile() {
    // A stopped input side has no settings to match against; its next Start applies the profile.
    if (!manager_.IsStarted()) return;
    ActiveGestureProfile& profile = ActiveGestureProfile::Instance();
    // The manager works out the bit for this profile id, and the result is kept in the shared
    // profile object.
    profile.activeProfileBit.store(manager_.ApplyActiveGestureProfile(profile.Id()));
}

void InputHookService::HandBackDrawButton(std::shared_ptr<DrawButtonHandBack> press) {
    if (press) manager_.OnHandBackDrawButton(*press);
}

void InputHookService::HandBackDrawButtonClick(std::shared_ptr<DrawButtonClickHandBack> click, bool restoreCursor) {
    if (!click) return;
    // Clearing the restore point hands the click back without a position to return the cursor to.
    if (!restoreCursor) click->restorePoint.reset();
    manager_.OnHandBackCapturePress(*click);
}

void InputHookService::EndTimedOutCapture(unsigned buttonIndex, std::uint32_t captureSequence) {
    // Both numbers are converted to the manager's types: button 2 stays 2, while sequence
    // 4294967295 becomes -1.
    manager_.EndTimedOutCapture(static_cast<std::uint8_t>(buttonIndex), static_cast<std::int32_t>(captureSequence));
}

void InputHookService::CompleteSwallowedKeyUps(std::shared_ptr<SwallowedKeyUps> keys) {
    if (keys) manager_.CompleteSwallowedKeyUps(keys->virtualKeys);
}

void InputHookService::TriggerRecovery() {
    manager_.TriggerRecovery();
    scriptServices_.DeleteAll();
    const std::u16string title = base::LoadLocalizedString(base::StringId::RecoveryToastTitle, 128);
    const std::u16string text = base::LoadLocalizedString(base::StringId::RecoveryToastText, 512);
    // The notice also goes to the System stream: a toast is easily missed, and with toasts turned off it
    // would be the only trace of why the program stopped reacting.
    base::PrintSystemLine(title + u": " + text);
    scripting::ShowToastIfEnabled(title, text);
}

std::vector<FailedHotkey> InputHookService::RegisterTriggerHotkeys(const config::Settings& settings) {
    std::vector<FailedHotkey> failures;
    // Each key the manager returns is reported as a failure, so an empty list means none failed.
    for (const input::HotkeyKey key : manager_.RegisterTriggerHotkeys(settings))
        failures.push_back({key.virtualKey, static_cast<std::uint8_t>(key.modifiers)});
    return failures;
}

void InputHookService::OnHotkey(int hotkeyId) {
    switch (manager_.OnHotkey(hotkeyId)) {
        case input::HotkeyOutcome::StopAll:
            // Recovery deletes the script services first; StopAllActions then also discards the
            // monitor lines still queued.
            TriggerRecovery();
            StopAllActions();
            break;
        // The controller hands id 2 to its macro recorder before the input side sees it.
        case input::HotkeyOutcome::StopRecording:
        default: break;
    }
}

std::chrono::milliseconds InputHookService::TypingDelay() const { return input::PublishedInterCharacterDelay(); }

}  // namespace vn::app
