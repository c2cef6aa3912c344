#pragma once
// Hands each producer the presenter of its role when it asks: the trail renderer and the hint presenter
// at the start of every stroke, the display-message presenter on every script call. The role owners
// come from the plugin link; a role given to a plugin that cannot serve it falls back to the built-in
// presenter with one warning per fall-back episode.
//
// Life: disconnected after construction and after each Reset (every getter hands out a Null presenter),
// connected after Initialize. Every getter always returns a presenter, never empty.
//
// Thread: Initialize and Reset on the main thread; the getters on the input event worker and script run
// threads. The mutex guards only the copies and swaps of the references: it is never held while a role
// owner is fetched, a forwarder is made or released, or a warning is printed.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Input/Presenters/GesturePresenters.h"
#include "Presentation/Presenters/DisplayMessagePresenter.h"
#include "Presentation/Presenters/PresentationPluginLink.h"

namespace vn::app {

class PresentationRouter final : public IGesturePresenterSource {
public:
    PresentationRouter();
    PresentationRouter(const PresentationRouter&) = delete;
    PresentationRouter& operator=(const PresentationRouter&) = delete;

    // The built-in trail renderer is the router's (shared with the strokes that hold it); the hint
    // presenter, the message presenter and the plugin link stay their owner's, who keeps them alive for
    // the whole run. A null hint or message presenter stands for a built-in presenter that does not exist.
    void Initialize(std::shared_ptr<IGestureRenderer> builtInTrail, IHintPresenter* hints,
                    IDisplayMessagePresenter* messages, IPresentationPluginLink& plugins);
    void Reset();

    std::shared_ptr<IGestureRenderer> GetGestureRenderer(config::TrailMode trailMode) override;
    std::shared_ptr<IHintPresenter> GetHintPresenter() override;
    std::shared_ptr<IDisplayMessagePresenter> GetDisplayMessagePresenter();

private:
    enum WarnedSlot : std::size_t { kTrailSlot = 0, kHintsSlot = 1, kMessagesSlot = 2 };

    // The map's forwarder for the plugin, made on first use; empty without a plugin link.
    std::shared_ptr<IPresentationForwarder> ForwarderFor(const std::string& pluginId);
    // The role's presenter: the plugin's forwarder, nothing, or the built-in one (warning once when it
    // stands in for a plugin).
    template <typename Presenter>
    std::shared_ptr<Presenter> Resolve(IPresentationPluginLink& plugins, PresentationRole role, WarnedSlot slot,
                                       std::shared_ptr<Presenter> builtIn, const std::shared_ptr<Presenter>& none);

    const std::shared_ptr<NullGestureRenderer> nullTrail_;
    const std::shared_ptr<NullHintPresenter> nullHints_;
    const std::shared_ptr<NullDisplayMessagePresenter> nullMessages_;
    std::array<std::atomic<bool>, 3> warned_{};

    std::mutex mutex_;
    IHintPresenter* hints_ = nullptr;
    IDisplayMessagePresenter* messages_ = nullptr;
    IPresentationPluginLink* plugins_ = nullptr;
    std::shared_ptr<IGestureRenderer> builtInTrail_;
    std::unordered_map<std::string, std::shared_ptr<IPresentationForwarder>> forwarders_;
};

}  // namespace vn::app
