/*
 * Chooses, on each getter call, which object draws trails, hints or display messages. A getter
 * copies the references under the mutex; Resolve then asks the plugin link who owns the role and
 * returns a plugin's forwarder, the built-in presenter or a Null one. Before Initialize and after
 * Reset there is no link, so the getters return Null presenters. Forwarders are cached by plugin
 * id until the next Initialize or Reset, while warned_ remembers for each role that a fallback was
 * already reported.
 */
#include "Presentation/Presenters/PresentationRouter.h"

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"

namespace vn::app {
namespace {

constexpr int kWarningMaxChars = 1024;

base::StringId FallbackWarning(PresentationRole role) {
    switch (role) {
        case PresentationRole::Trail: return base::StringId::RendererTrailFallbackWarning;
        case PresentationRole::Hints: return base::StringId::RendererHintsFallbackWarning;
        case PresentationRole::DisplayMessages: return base::StringId::RendererMessagesFallbackWarning;
    }
    // Reached only by a value outside the three enumerators.
    return base::StringId::RendererTrailFallbackWarning;
}

// A shared handle on a presenter someone else owns: holding it neither extends nor ends that ownership.
template <typename Presenter>
std::shared_ptr<Presenter> Unowned(Presenter* presenter) {
    // The aliasing constructor with an empty owner gives a handle that has no control block, so
    // nothing is ever deleted through it. It still tests true, because get() returns the
    // presenter.
    return std::shared_ptr<Presenter>(std::shared_ptr<void>(), presenter);
}

}  // namespace

PresentationRouter::PresentationRouter()
    : nullTrail_(std::make_shared<NullGestureRenderer>()),
      nullHints_(std::make_shared<NullHintPresenter>()),
      nullMessages_(std::make_shared<NullDisplayMessagePresenter>()) {}

void PresentationRouter::Initialize(std::shared_ptr<IGestureRenderer> builtInTrail, IHintPresenter* hints,
                                    IDisplayMessagePresenter* messages, IPresentationPluginLink& plugins) {
    std::unordered_map<std::string, std::shared_ptr<IPresentationForwarder>> oldForwarders;
    {
        std::lock_guard lock(mutex_);
        hints_ = hints;
        messages_ = messages;
        plugins_ = &plugins;
        builtInTrail_.swap(builtInTrail);
        forwarders_.swap(oldForwarders);
    }
    // The old renderer (now in builtInTrail) and the old forwarders are let go here, outside the lock.
}

void PresentationRouter::Reset() {
    // Declared outside the locked block, so the last references may run destructors only after the
    // mutex is free. A stroke that still holds the renderer keeps it alive past this call.
    std::shared_ptr<IGestureRenderer> oldTrail;
    std::unordered_map<std::string, std::shared_ptr<IPresentationForwarder>> oldForwarders;
    {
        std::lock_guard lock(mutex_);
        oldTrail.swap(builtInTrail_);
        oldForwarders.swap(forwarders_);
        hints_ = nullptr;
        messages_ = nullptr;
        plugins_ = nullptr;
    }
}

// Looks in the map under the lock, makes a missing forwarder without it, then locks again to store
// the result. The link pointer read the first time is compared the second time to notice a change
// in between.
std::shared_ptr<IPresentationForwarder> PresentationRouter::ForwarderFor(const std::string& pluginId) {
    IPresentationPluginLink* plugins = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = forwarders_.find(pluginId); found != forwarders_.end()) return found->second;
        plugins = plugins_;
    }
    if (!plugins) return nullptr;
    std::shared_ptr<IPresentationForwarder> made = plugins->MakeForwarder(pluginId);
    // A failure is not cached, so the next request for this plugin tries again.
    if (!made) return nullptr;
    std::lock_guard lock(mutex_);
    // A Reset in between took the link away: this forwarder belongs to no connection.
    if (plugins_ != plugins) return made;
    // Another thread may have made one meanwhile: the first in the map wins, so both callers share it.
    return forwarders_.try_emplace(pluginId, std::move(made)).first->second;
}

template <typename Presenter>
std::shared_ptr<Presenter> PresentationRouter::Resolve(IPresentationPluginLink& plugins, PresentationRole role,
                                                       WarnedSlot slot, std::shared_ptr<Presenter> builtIn,
                                                       const std::shared_ptr<Presenter>& none) {
    const RoleOwner owner = plugins.GetRoleOwner(role);
    switch (owner.mode) {
        case RoleOwnerMode::Plugin: {
            // A working plugin ends the fallback episode. With owners fallback, fallback, Plugin,
            // fallback, the warning prints at the first and the fourth call only.
            warned_[slot].exchange(false, std::memory_order_acq_rel);
            std::shared_ptr<IPresentationForwarder> forwarder = ForwarderFor(owner.pluginId);
            if (!forwarder) return none;
            Presenter* asRole = forwarder.get();
            // Shares the forwarder's reference count but points at its base for this role. The raw
            // pointer is taken first because the move empties forwarder.
            return std::shared_ptr<Presenter>(std::move(forwarder), asRole);
        }
        case RoleOwnerMode::None:
            return none;
        case RoleOwnerMode::BuiltIn:
            break;
    }
    // The exchange returns the old value, so when several threads meet the same fallback only one
    // sees false and prints.
    if (owner.fallbackWarning && !warned_[slot].exchange(true, std::memory_order_acq_rel))
        base::PrintSystemLine(base::LoadLocalizedString(FallbackWarning(role), kWarningMaxChars));
    return builtIn ? std::move(builtIn) : none;
}

std::shared_ptr<IGestureRenderer> PresentationRouter::GetGestureRenderer(config::TrailMode trailMode) {
    IPresentationPluginLink* plugins = nullptr;
    std::shared_ptr<IGestureRenderer> builtIn;
    {
        std::lock_guard lock(mutex_);
        plugins = plugins_;
        builtIn = builtInTrail_;
    }
    const std::shared_ptr<IGestureRenderer> none = nullTrail_;
    // A trail mode of None wins over whatever owner the role has.
    if (!plugins || trailMode == config::TrailMode::None) return none;
    // The classic trail is always the built-in one: the role owners are not consulted.
    if (trailMode == config::TrailMode::Classic) return builtIn ? builtIn : none;
    return Resolve<IGestureRenderer>(*plugins, PresentationRole::Trail, kTrailSlot, std::move(builtIn), none);
}

std::shared_ptr<IHintPresenter> PresentationRouter::GetHintPresenter() {
    IPresentationPluginLink* plugins = nullptr;
    std::shared_ptr<IHintPresenter> builtIn;
    {
        std::lock_guard lock(mutex_);
        plugins = plugins_;
        // A null hints_ leaves builtIn empty, which Resolve turns into the Null presenter.
        if (hints_) builtIn = Unowned(hints_);
    }
    const std::shared_ptr<IHintPresenter> none = nullHints_;
    if (!plugins) return none;
    return Resolve<IHintPresenter>(*plugins, PresentationRole::Hints, kHintsSlot, std::move(builtIn), none);
}

std::shared_ptr<IDisplayMessagePresenter> PresentationRouter::GetDisplayMessagePresenter() {
    IPresentationPluginLink* plugins = nullptr;
    std::shared_ptr<IDisplayMessagePresenter> builtIn;
    {
        std::lock_guard lock(mutex_);
        plugins = plugins_;
        if (messages_) builtIn = Unowned(messages_);
    }
    const std::shared_ptr<IDisplayMessagePresenter> none = nullMessages_;
    if (!plugins) return none;
    return Resolve<IDisplayMessagePresenter>(*plugins, PresentationRole::DisplayMessages, kMessagesSlot,
                                             std::move(builtIn), none);
}

}  // namespace vn::app
