#pragma once
// The naming rules a plugin's catalogues must pass before anything of them is installed, and the fixed
// English problem texts that tell the user which name broke them.
//
// Builtin names and the prefix end up in scripts next to the program's own builtins, so they follow the
// same shape (an upper camel case area, then the builtin) and must not be mistaken for a built-in area;
// engine keys and event keys appear in the settings file, so they stay lower case.
//
// Thread: any (pure functions).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Plugins/Extension/PluginCatalogPages.h"

namespace vn::app::extension {

enum class CatalogProblem : std::uint8_t {
    None = 0,
    BadPrefix = 1,
    PrefixCollidesWithBuiltinArea = 2,
    BadBuiltinName = 3,
    BuiltinListedTwice = 4,
    NoBuiltinsListed = 5,
    BadOrReservedEngineKey = 6,
};

struct CatalogCheck {
    CatalogProblem problem = CatalogProblem::None;
    // The builtin name for problems 3 and 4, the engine key for 6, empty for the others.
    std::string offendingName;

    bool operator==(const CatalogCheck&) const = default;
};

// The first problem of the catalogue, checked in this order: with builtins claimed the prefix and then
// every name in catalogue order; else with events claimed the prefix alone; then with the engine claimed
// its key. Nothing claimed passes.
[[nodiscard]] CatalogCheck CheckExtensionCatalog(bool builtinsClaimed, bool engineClaimed, bool eventsClaimed,
                                                 std::string_view prefix, std::string_view engineKey,
                                                 std::span<const std::string_view> builtinNames);
// The same over a delivered catalogue's entries.
[[nodiscard]] CatalogCheck CheckExtensionCatalog(bool builtinsClaimed, bool engineClaimed, bool eventsClaimed,
                                                 std::string_view prefix, std::string_view engineKey,
                                                 std::span<const PluginBuiltinCatalogEntry> entries);

// Whether the prefix and one of the builtin category names agree over the shorter one's length, ASCII
// letters compared without case: Win and Windows collide with Window, Wx does not.
bool PrefixCollidesWithBuiltinArea(std::string_view prefix) noexcept;

// "no problem" for None, "unknown problem" for a code outside the enumeration.
std::string DescribeCatalogProblem(CatalogProblem problem, std::string_view prefix, std::string_view offendingName);

enum class EventKeyProblem : std::uint8_t {
    None = 0,
    BadKey = 1,
    KeyListedTwice = 2,
};

struct EventKeyCheck {
    EventKeyProblem problem = EventKeyProblem::None;
    std::string offendingKey;

    bool operator==(const EventKeyCheck&) const = default;
};

// The first key, in catalogue order, that is not 1 to 32 of a-z, 0-9 and '_' starting with a-z, or that
// repeats an earlier key. Value counts and types are the page decoder's rules.
[[nodiscard]] EventKeyCheck CheckEventKeys(std::span<const PluginEventEntry> entries);
// Empty for None and for a code outside the enumeration.
std::string DescribeEventKeyProblem(EventKeyProblem problem, std::string_view key);

// A page asked for on its own (for the configuration window): it lies inside a catalogue of 1 to the
// limit entries, holds at least one of them, and for builtins comes under the registered prefix with
// every name a builtin name of it; event pages pass the event key checks.
bool AcceptsQueriedCatalogPage(const PluginCatalogPage& page, std::string_view registeredPrefix);
bool AcceptsQueriedEventPage(const PluginEventPage& page);

}  // namespace vn::app::extension
