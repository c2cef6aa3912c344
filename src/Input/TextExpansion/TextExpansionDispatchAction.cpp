/*
 * Looks the typed abbreviation up again in the settings snapshot, under the profile active on this
 * thread, and builds the run from the action, group and trigger found. The run and the swallowed
 * boundary key leave in one request through the poster. Other event types are left unhandled for
 * the rest of the chain.
 */
#include "Input/TextExpansion/TextExpansionDispatchAction.h"

#include "Base/Text/Utf.h"
#include "Input/TextExpansion/TextExpansionLookup.h"

namespace vn::input {

TextExpansionDispatchAction::TextExpansionDispatchAction(std::shared_ptr<const config::Settings> settings,
                                                         std::shared_ptr<const ApplicationGroupIndex> index,
                                                         ITypedTextPoster& poster, const IActiveProfileSource& profile)
    : settings_(std::move(settings)), index_(std::move(index)), poster_(&poster), profile_(&profile) {}

HandleResult TextExpansionDispatchAction::OnEvent(const InputEvent& event) {
    const auto* match = std::get_if<TextExpansionMatchEvent>(&event.payload);
    if (!match) return HandleResult::NotHandled;
    if (!match->record) return HandleResult::Handled;
    const TextExpansionMatchEvent::Record& record = *match->record;

    // Without an index the result stays empty, so the event takes the same path as an abbreviation
    // that has no action.
    const ExpansionLookup found =
        index_ ? FindTextExpansionAction(*index_, record.foregroundWindow, record.abbreviation,
                                         ThreadActiveProfile(*profile_))
               : ExpansionLookup{};
    if (!found) {
        PostBoundaryReplay(*poster_, record.boundaryKind, record.boundaryCharacter);
        return HandleResult::Handled;
    }

    const config::Settings& settings = *settings_;
    app::PendingExpansionRequest::Run run;
    // The run carries raw pointers to action bodies and is read later on another thread. It
    // therefore shares ownership of the settings, and the index must have been built over this
    // same snapshot.
    run.settings = settings_;
    run.eraseCount = record.codePoints;
    // The global group uses the global bodies directly; another group's own before and after
    // settings are resolved against them.
    if (found.group->is_global) {
        run.before = config::RunnableActionBody(settings.global_before_action);
        run.after = config::RunnableActionBody(settings.global_after_action);
    } else {
        run.before = config::ResolveGroupScriptBody(found.group->before, settings.global_before_action);
        run.after = config::ResolveGroupScriptBody(found.group->after, settings.global_after_action);
    }
    run.body = &found.action->body;
    config::TriggerContext& context = run.context;
    context.kind = config::TriggerKind::TextExpansion;
    context.expansion_pattern = base::Utf8ToUtf16(found.trigger->text_expansion.pattern);
    context.expansion_typed_text = record.abbreviation;
    context.expansion_window = record.foregroundWindow;
    context.expansion_type_ending_key = found.trigger->text_expansion.type_ending_key;
    // An exact match gives 0 here, even if the typed text also equals one of the trigger's case
    // forms.
    context.expansion_case_form = ExpansionCaseForm(found, record.abbreviation);
    context.action_name = base::Utf8ToUtf16(found.action->name);
    context.application_group_name = base::Utf8ToUtf16(found.group->name);
    run.timeout = std::chrono::milliseconds(settings.general.before_after_action_timeout_ms);
    PostExpansionRun(*poster_, record.boundaryKind, record.boundaryCharacter, std::move(run));
    return HandleResult::Handled;
}

}  // namespace vn::input
