#pragma once
// The application groups of one settings snapshot, compiled for lookup by window: which group a window
// belongs to, which group's mouse triggers apply to it, and whether text correction is allowed in it.
// Built each time the hooks start with a snapshot and immutable afterwards, apart from the regex notice
// bytes and the image-path cache, which are safe for concurrent use; it keeps the snapshot alive, so
// the groups, qualifiers and actions it hands out stay valid as long as the index.
//
// Thread: any (the hook procedures, the input event worker, the foreground watcher), read-only.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Input/ProcessImageCache.h"
#include "Input/QualifierMatch.h"
#include "Input/WindowFacts.h"
#include "Input/WindowFactsProvider.h"
#include "Settings/Settings.h"

namespace vn::input {

// One gesture trigger of an enabled action, with a hash of its gesture id so a lookup touches only the
// triggers of the wanted gesture.
struct GestureTriggerEntry {
    std::uint64_t idHash = 0;
    const config::Action* action = nullptr;
    const config::Trigger* trigger = nullptr;
};

std::uint64_t GestureIdHash(std::string_view gestureId);

// One hotkey trigger of an enabled action, its key fields side by side so that a lookup scans a compact
// table instead of every action's triggers.
struct HotkeyTriggerEntry {
    std::uint32_t key = 0;
    config::ModifierBits modifiers = 0;
    config::HotkeyMode mode = config::HotkeyMode::Registered;
    const config::Action* action = nullptr;
    const config::Trigger* trigger = nullptr;
};

struct CompiledApplicationGroup {
    const config::ApplicationGroup* group = nullptr;
    std::vector<GestureTriggerEntry> gestureTriggers;  // in action and trigger order
    std::vector<HotkeyTriggerEntry> hotkeyTriggers;    // in action and trigger order
    std::vector<CompiledQualifier> qualifiers;  // in the group's order
    bool profileRestricted = false;             // the group names gesture profiles
    std::uint64_t profileMask = 0;              // the bits of the profiles it names that exist
};

enum class WindowExclusion { None, IgnoredGroup, ExcludedExecutable };

class ApplicationGroupIndex {
public:
    static constexpr std::size_t kMaxProfileBits = 64;

    // Never fails: a regex that does not compile becomes a qualifier that never matches. The callback
    // is called the first time each regex proves too complex for a window's text.
    static std::shared_ptr<const ApplicationGroupIndex> Build(std::shared_ptr<const config::Settings> settings,
                                                              std::function<void()> regexTooComplex, bool cacheEnabled,
                                                              const IWindowFactsProvider& provider = PlatformWindowFactsProvider());

    // The group of the window's root ancestor, first match in lookup order (ignored groups first); never
    // the global group.
    const config::ApplicationGroup* FindGroup(WindowHandle window) const;
    // The group whose mouse-driven triggers apply to the window, bubbling to the global group where
    // allowed. `drawButtons` receives whether the window's mouse buttons draw gestures.
    const config::ApplicationGroup* FindGestureGroup(WindowHandle window, bool allowBubbling,
                                                     std::uint64_t activeProfileBit, bool& drawButtons) const;
    // Whether text correction is refused in the window. `excludedFolded` are executable file names
    // folded with FoldCaseInvariant.
    WindowExclusion CheckExclusion(WindowHandle window, std::span<const std::u16string> excludedFolded) const;
    // True when the group names no profile or names the active one; groups not in this index (and the
    // global group) by their compiled restriction.
    bool AppliesInProfile(const config::ApplicationGroup& group, std::uint64_t activeProfileBit) const;
    // Whether the window's root is full screen: its visible rectangle equals its monitor's.
    bool IsWindowFullScreen(WindowHandle window) const;

    const std::vector<CompiledApplicationGroup>& Groups() const { return groups_; }
    const config::ApplicationGroup* GlobalGroup() const { return global_.group; }
    const CompiledApplicationGroup& GlobalCompiled() const { return global_; }
    // The compiled record of a group of this index (the global group included); null for others.
    const CompiledApplicationGroup* Compiled(const config::ApplicationGroup& group) const;
    const config::Settings& Settings() const { return *settings_; }
    std::span<const config::ExclusionZone> GlobalExclusionZones() const { return globalZones_; }
    // The bit of a profile id (1 << its position among the first 64 profiles), 0 when it has none.
    std::uint64_t ProfileBit(std::string_view profileId) const;
    RegexNotices& Notices() const { return *notices_; }
    ProcessImageCache* Cache() const { return cache_.get(); }
    const IWindowFactsProvider& Provider() const { return *provider_; }

private:
    ApplicationGroupIndex() = default;
    const CompiledApplicationGroup* FindCompiled(WindowFacts& facts) const;
    bool Matches(const CompiledApplicationGroup& group, WindowFacts& facts) const;
    bool MatchQualifier(const CompiledQualifier& qualifier, WindowFacts& facts) const;
    bool GlobalAnswers(WindowFacts& facts, std::uint64_t activeProfileBit) const;
    CompiledApplicationGroup Compile(const config::ApplicationGroup& group, std::uint32_t& nextRegex) const;

    std::shared_ptr<const config::Settings> settings_;
    std::unordered_map<std::string, std::uint64_t> profileBits_;
    std::vector<CompiledApplicationGroup> groups_;
    CompiledApplicationGroup global_;
    std::unique_ptr<RegexNotices> notices_;
    std::unique_ptr<ProcessImageCache> cache_;
    std::span<const config::ExclusionZone> globalZones_;
    const IWindowFactsProvider* provider_ = nullptr;
};

// Writes the "too complex" notice on the System stream once for each regex whose notice was requested
// and not yet written (the main window's handler of the notice message calls this).
void ReportTooComplexRegexes(const ApplicationGroupIndex& index);

}  // namespace vn::input
