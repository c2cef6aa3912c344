/*
 * Judges the names in a plugin's catalogue and puts the first problem found into words. Both
 * CheckExtensionCatalog overloads feed one shared walk, which settles the prefix first because
 * every builtin name is then measured against it. Event keys are checked on their own, without the
 * prefix. The two page functions apply the same name rules to a single page and add bounds on its
 * position. No state is kept between calls, so they can be made in any order.
 */
#include "Plugins/Extension/PluginCatalogRules.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "Scripting/Builtins/BuiltinCategories.h"

namespace vn::app::extension {
namespace {

// DescribeCatalogProblem spells both ranges out as 2-16 in its texts, so a changed limit has to be
// changed there too.
constexpr std::size_t kMinPrefixBytes = 2;
constexpr std::size_t kMinEngineKeyBytes = 2;
// The built-in engines, and "body", a key the action body table keeps for itself: a plugin engine under one
// of these names could not be told apart from them in the settings.
constexpr std::array<std::string_view, 4> kReservedEngineKeys = {"steps", "script", "ahk", "body"};

// Plain ASCII ranges do not depend on the locale, and a byte of a multi-byte UTF-8 character fails
// all of them whether char is signed or not.
bool IsUpper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) noexcept { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) noexcept { return IsUpper(c) || IsLower(c) || IsDigit(c); }

char AsciiLower(char c) noexcept { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// True for an empty text, so each caller tests the length itself.
bool AllOf(std::string_view text, bool (*allowed)(char) noexcept) noexcept {
    return std::all_of(text.begin(), text.end(), allowed);
}

bool IsValidPrefix(std::string_view prefix) noexcept {
    // The length test has to stay first: front() on an empty view is undefined.
    return prefix.size() >= kMinPrefixBytes && prefix.size() <= kMaxPrefixBytes && IsUpper(prefix.front()) &&
           AllOf(prefix, IsAlnum);
}

bool IsValidBuiltinName(std::string_view name, std::string_view prefix) noexcept {
    // The name must be longer than the prefix, which also keeps the index prefix.size() in range.
    // With prefix Wx, WxOpen passes, while Wx alone is too short and Wxopen fails on the small
    // letter at index 2.
    return name.size() > prefix.size() && name.size() <= kMaxBuiltinNameBytes && name.starts_with(prefix) &&
           IsUpper(name[prefix.size()]) && AllOf(name, IsAlnum);
}

bool IsEngineKeyByte(char c) noexcept { return IsLower(c) || IsDigit(c); }

bool IsValidEngineKey(std::string_view key) noexcept {
    if (key.size() < kMinEngineKeyBytes || key.size() > kMaxEngineKeyBytes) return false;
    if (!IsLower(key.front()) || !AllOf(key, IsEngineKeyByte)) return false;
    // An exact comparison is enough, since a key with capitals such as Steps has already failed
    // above.
    return std::find(kReservedEngineKeys.begin(), kReservedEngineKeys.end(), key) == kReservedEngineKeys.end();
}

bool IsEventKeyByte(char c) noexcept { return IsLower(c) || IsDigit(c) || c == '_'; }

bool IsValidEventKey(std::string_view key) noexcept {
    return !key.empty() && key.size() <= kMaxEventKeyBytes && IsLower(key.front()) && AllOf(key, IsEventKeyByte);
}

CatalogCheck CheckPrefix(std::string_view prefix) {
    // Shape comes before collision, so an empty prefix is reported as BadPrefix and not as a
    // collision.
    if (!IsValidPrefix(prefix)) return {CatalogProblem::BadPrefix, {}};
    if (PrefixCollidesWithBuiltinArea(prefix)) return {CatalogProblem::PrefixCollidesWithBuiltinArea, {}};
    return {};
}

// `nameAt(i)` gives the i-th of `count` builtin names; both overloads share the walk.
template <typename NameAt>
CatalogCheck CheckCatalog(bool builtinsClaimed, bool engineClaimed, bool eventsClaimed, std::string_view prefix,
                          std::string_view engineKey, std::size_t count, NameAt nameAt) {
    // An events claim beside a builtins claim needs no branch of its own, because the prefix has
    // been checked here already.
    if (builtinsClaimed) {
        if (CatalogCheck check = CheckPrefix(prefix); check.problem != CatalogProblem::None) return check;
        if (count == 0) return {CatalogProblem::NoBuiltinsListed, {}};
        // Holds views, not copies, so nameAt must return views into storage that outlives the
        // loop.
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view name = nameAt(i);
            if (!IsValidBuiltinName(name, prefix)) return {CatalogProblem::BadBuiltinName, std::string(name)};
            // Compared byte for byte: WxOpen and WxOPEN count as two different names.
            if (!seen.insert(name).second) return {CatalogProblem::BuiltinListedTwice, std::string(name)};
        }
    } else if (eventsClaimed) {
        // Events are known under the prefix, so it must be as good as a builtin prefix.
        if (CatalogCheck check = CheckPrefix(prefix); check.problem != CatalogProblem::None) return check;
    }
    // Reached only when the claims above passed, so a bad prefix or name hides a bad engine key
    // until it is corrected.
    if (engineClaimed && !IsValidEngineKey(engineKey)) {
        return {CatalogProblem::BadOrReservedEngineKey, std::string(engineKey)};
    }
    return {};
}

}  // namespace

bool PrefixCollidesWithBuiltinArea(std::string_view prefix) noexcept {
    for (const std::string_view area : scripting::kBuiltinCategoryNames) {
        // Comparing over the shorter length catches either name being the beginning of the other.
        // An empty prefix compares nothing and so collides with any area.
        const std::size_t shorter = std::min(prefix.size(), area.size());
        bool equal = true;
        for (std::size_t i = 0; i < shorter && equal; ++i) equal = AsciiLower(prefix[i]) == AsciiLower(area[i]);
        if (equal) return true;
    }
    return false;
}

CatalogCheck CheckExtensionCatalog(bool builtinsClaimed, bool engineClaimed, bool eventsClaimed,
                                   std::string_view prefix, std::string_view engineKey,
                                   std::span<const std::string_view> builtinNames) {
    return CheckCatalog(builtinsClaimed, engineClaimed, eventsClaimed, prefix, engineKey, builtinNames.size(),
                        [&](std::size_t i) { return builtinNames[i]; });
}

CatalogCheck CheckExtensionCatalog(bool builtinsClaimed, bool engineClaimed, bool eventsClaimed,
                                   std::string_view prefix, std::string_view engineKey,
                                   std::span<const PluginBuiltinCatalogEntry> entries) {
    return CheckCatalog(builtinsClaimed, engineClaimed, eventsClaimed, prefix, engineKey, entries.size(),
                        [&](std::size_t i) { return std::string_view(entries[i].name); });
}

std::string DescribeCatalogProblem(CatalogProblem problem, std::string_view prefix, std::string_view offendingName) {
    const auto quoted = [](std::string_view head, std::string_view text, std::string_view tail) {
        std::string line;
        // The extra 2 is for the pair of quotes.
        line.reserve(head.size() + text.size() + tail.size() + 2);
        line.append(head).append("'").append(text).append("'").append(tail);
        return line;
    };
    // There is no default case, so a value outside the enumeration falls through to the return
    // after the switch.
    switch (problem) {
    case CatalogProblem::None:
        return "no problem";
    case CatalogProblem::BadPrefix:
        return quoted("prefix ", prefix, " is not 2-16 letters and digits starting with a capital");
    case CatalogProblem::PrefixCollidesWithBuiltinArea:
        return quoted("prefix ", prefix, " collides with a built-in area");
    case CatalogProblem::BadBuiltinName:
        return quoted("builtin ", offendingName, " does not start with the prefix followed by a capital");
    case CatalogProblem::BuiltinListedTwice:
        return quoted("builtin ", offendingName, " is listed twice");
    case CatalogProblem::NoBuiltinsListed:
        return "it claims builtins but lists none";
    case CatalogProblem::BadOrReservedEngineKey:
        return quoted("engine key ", offendingName,
                      " is not 2-16 lowercase letters and digits starting with a letter, or is reserved");
    }
    return "unknown problem";
}

EventKeyCheck CheckEventKeys(std::span<const PluginEventEntry> entries) {
    std::unordered_set<std::string_view> seen;
    for (const PluginEventEntry& entry : entries) {
        // Validity is tested before repetition, so a malformed key listed twice is reported as
        // BadKey at its first place. The result copies the key and does not depend on the entries
        // afterwards.
        if (!IsValidEventKey(entry.key)) return {EventKeyProblem::BadKey, entry.key};
        if (!seen.insert(entry.key).second) return {EventKeyProblem::KeyListedTwice, entry.key};
    }
    return {};
}

std::string DescribeEventKeyProblem(EventKeyProblem problem, std::string_view key) {
    switch (problem) {
    case EventKeyProblem::None:
        return {};
    case EventKeyProblem::BadKey:
        return "its event key '" + std::string(key) +
               "' isn't lowercase letters, digits and '_', starting with a letter, at most 32";
    case EventKeyProblem::KeyListedTwice:
        return "its event key '" + std::string(key) + "' appears twice";
    }
    return {};
}

bool AcceptsQueriedCatalogPage(const PluginCatalogPage& page, std::string_view registeredPrefix) {
    // An empty registered prefix is refused outright, as it would otherwise equal the empty prefix
    // of a page.
    if (registeredPrefix.empty() || page.prefix != registeredPrefix || page.total < 1 || page.total > kMaxCatalogBuiltins)
        return false;
    // Testing first against total before subtracting keeps the unsigned difference from wrapping.
    // With total 40 and first 32, at most 8 entries are accepted.
    if (page.first >= page.total || page.entries.empty() || page.entries.size() > std::size_t{page.total} - page.first)
        return false;
    return std::all_of(page.entries.begin(), page.entries.end(), [&](const PluginBuiltinCatalogEntry& entry) {
        return IsValidBuiltinName(entry.name, registeredPrefix);
    });
}

bool AcceptsQueriedEventPage(const PluginEventPage& page) {
    if (page.total < 1 || page.total > kMaxCatalogEvents || page.first >= page.total || page.entries.empty() ||
        page.entries.size() > std::size_t{page.total} - page.first)
        return false;
    // Repeats are found only within this page, since keys on other pages are not at hand here.
    return CheckEventKeys(page.entries).problem == EventKeyProblem::None;
}

}  // namespace vn::app::extension
