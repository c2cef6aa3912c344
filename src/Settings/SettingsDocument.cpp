/*
 * Converts the settings record to a TOML document and back. WriteSettings and ReadSettings hand
 * each block or list entry to its section's own functions and handle here what spans sections: the
 * renderer maps, the fixed set of global events and the two global action bodies. Reading is
 * tolerant: unusable entries are dropped, some of them with an issue, and the rest is still
 * loaded. Missing blocks or global events raise rewriteRequest, which tells the caller that the
 * document was incomplete.
 */
#include "Settings/SettingsDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "Settings/ActionSection.h"
#include "Settings/ApplicationGroupSection.h"
#include "Settings/ExclusionZoneSection.h"
#include "Settings/GeneralSection.h"
#include "Settings/GestureSections.h"
#include "Settings/GlobalEventSection.h"
#include "Settings/InputSections.h"
#include "Settings/PluginSections.h"
#include "Settings/PresentationSections.h"
#include "Settings/SchemaVersion.h"
#include "Settings/TomlValue.h"

namespace vn::config {
namespace {

// The shuffle choice itself (style id -1) is no member of a shuffle list.
constexpr std::int64_t kMaxShuffleStyleId = 4294967294;
// The largest 32-bit unsigned value. The limits are 64-bit so that a number is checked before it
// is narrowed to a style id; narrowed first, 4294967297 would pass as 1.
constexpr std::int64_t kMaxStyleId = 4294967295;
// A shuffle list is bounded: the renderer receives it whole.
constexpr std::size_t kMaxShuffleStyles = 256;

// Keeps the order of the list. An empty list gives an empty array, which WriteSettings still
// stores under its key.
template <typename Entry, typename Writer>
toml::array WriteEntries(const std::vector<Entry>& entries, Writer writer) {
    toml::array array;
    for (const Entry& entry : entries) AddSchemaVersion(array, writer(entry));
    return array;
}

// Visits the tables under the key in document order. Without such an array nothing is visited, and
// elements that are not tables are passed over without an issue.
template <typename Visit>
void ForEachTable(const toml::table& document, std::string_view key, Visit visit) {
    const toml::array* array = FindArray(document, key);
    if (!array) return;
    for (const toml::node& element : *array)
        if (const toml::table* table = element.as_table()) visit(*table);
}

// A style id or button-style number: an integer-like value; unusable numbers are skipped like any bad
// map entry.
std::optional<std::int64_t> MapNumber(const toml::node* node) {
    const IntegerLike number = IntegerLikeValue(node);
    // Only the state Value carries a usable number. The result is not range-checked: callers
    // compare it with their own limits before casting.
    if (number.state != NumberState::Value) return std::nullopt;
    return number.value;
}

// Unlike the lists in WriteSettings, each of these keys is left out when it has nothing to say.
// ReadSettings takes the missing key as empty, so the record comes back the same.
void WriteRendererMaps(const Settings& settings, toml::table& document) {
    if (!settings.renderer_plugin.empty()) document.insert_or_assign("renderer_plugin", settings.renderer_plugin);

    if (!settings.renderer_styles.empty()) {
        toml::table styles;
        // TOML integers are signed 64-bit, so the shuffle id 4294967295 is written as that
        // positive number, not as -1.
        for (const auto& [renderer, style] : settings.renderer_styles)
            styles.insert_or_assign(renderer, static_cast<std::int64_t>(style));
        document.insert_or_assign("renderer_styles", std::move(styles));
    }

    if (!settings.button_styles.empty()) {
        toml::table buttons;
        for (const auto& [button, style] : settings.button_styles) {
            toml::table entry;
            entry.insert_or_assign("trail", std::string(TrailModeName(style.trail)));
            // Renderer and style mean something only for a styled trail. Values left over in a
            // Classic or None entry are not saved.
            if (style.trail == TrailMode::Style) {
                entry.insert_or_assign("renderer", style.renderer);
                entry.insert_or_assign("style", static_cast<std::int64_t>(style.style));
            }
            buttons.insert_or_assign(ButtonName(button), std::move(entry));
        }
        document.insert_or_assign("button_styles", std::move(buttons));
    }

    if (!settings.renderer_shuffle.empty()) {
        toml::table shuffle;
        for (const auto& [renderer, styles] : settings.renderer_shuffle) {
            toml::array ids;
            for (const std::uint32_t style : styles) ids.push_back(static_cast<std::int64_t>(style));
            shuffle.insert_or_assign(renderer, std::move(ids));
        }
        document.insert_or_assign("renderer_shuffle", std::move(shuffle));
    }
}

void ReadRendererStyles(const toml::table& document, Settings& settings) {
    const toml::table* table = FindTable(document, "renderer_styles");
    if (!table) return;
    for (const auto& [key, value] : *table) {
        const auto style = MapNumber(&value);
        // Id 0 is not stored because RendererStyleFor already answers 0 for a renderer without an
        // entry. The upper limit lets the shuffle id 4294967295 through.
        if (style && *style >= 1 && *style <= kMaxStyleId)
            settings.renderer_styles.insert_or_assign(std::string(key.str()), static_cast<std::uint32_t>(*style));
    }
}

void ReadButtonStyles(const toml::table& document, Settings& settings) {
    const toml::table* table = FindTable(document, "button_styles");
    if (!table) return;
    for (const auto& [key, value] : *table) {
        // The draw key (written as "key") has no style of its own: it follows the trail owner.
        const auto button = ParseButtonName(key.str());
        const toml::table* entry = value.as_table();
        if (!button || *button == kButtonKey || !entry) continue;
        const auto trail = ParseTrailMode(StringAt(*entry, "trail").value_or(std::string_view()));
        if (!trail) continue;
        // A Classic or None entry is stored with an empty renderer and style 0, whatever else its
        // table holds, matching what WriteRendererMaps writes back.
        if (*trail != TrailMode::Style) {
            settings.button_styles.insert_or_assign(*button, ButtonStyle{*trail, std::string(), 0});
            continue;
        }
        const std::string renderer(StringAt(*entry, "renderer").value_or(std::string_view()));
        const auto style = MapNumber(FindNode(*entry, "style"));
        // A styled entry needs both a renderer and an id from 1 up. Otherwise the whole entry is
        // dropped instead of becoming Classic, and the button follows the trail owner.
        if (renderer.empty() || !style || *style < 1 || *style > kMaxStyleId) continue;
        settings.button_styles.insert_or_assign(*button, ButtonStyle{TrailMode::Style, renderer,
                                                                     static_cast<std::uint32_t>(*style)});
    }
}

void ReadRendererShuffle(const toml::table& document, Settings& settings) {
    const toml::table* table = FindTable(document, "renderer_shuffle");
    if (!table) return;
    for (const auto& [key, value] : *table) {
        const toml::array* array = value.as_array();
        if (!array) continue;
        std::vector<std::uint32_t> styles;
        for (const toml::node& element : *array) {
            // The limit counts ids kept, not elements read: ten unusable elements followed by 256
            // different valid ids still give a full list. Whatever comes after the 256th kept id
            // is ignored.
            if (styles.size() >= kMaxShuffleStyles) break;
            const auto style = MapNumber(&element);
            // The limit is one lower than for a stored style: 4294967295 asks for a shuffle and so
            // cannot be one of the choices.
            if (!style || *style < 1 || *style > kMaxShuffleStyleId) continue;
            const auto id = static_cast<std::uint32_t>(*style);
            // A repeated id keeps its first position: 3, 7, 3 is stored as 3, 7. The linear search
            // stays cheap because the list holds at most 256 ids.
            if (std::find(styles.begin(), styles.end(), id) == styles.end()) styles.push_back(id);
        }
        // A list without a usable id leaves no entry, so each shuffle list read here has at least
        // one style.
        if (!styles.empty()) settings.renderer_shuffle.insert_or_assign(std::string(key.str()), std::move(styles));
    }
}

// Restores the rule that global_events holds one event per kind, with entry i of kind i. Events
// are first sorted into slots by kind, so their order in the document does not matter.
void ReadGlobalEvents(const toml::table& document, Settings& settings, ConfigIssueList& issues, bool& rewriteRequest) {
    std::array<std::optional<GlobalEvent>, kGlobalEventKindCount> slots;
    ForEachTable(document, "global_events", [&](const toml::table& table) {
        std::optional<GlobalEvent> event = ReadGlobalEvent(table, issues);
        if (!event) return;
        // The kind is used directly as an index, so ReadGlobalEvent must only return kinds below
        // kGlobalEventKindCount.
        auto& slot = slots[static_cast<std::size_t>(event->kind)];
        if (slot) {
            // The first entry of a kind wins.
            issues.emplace_back(GlobalEventLocation(event->kind), ConfigIssueCode::DuplicateGlobalEvent, "",
                                std::string());
            return;
        }
        slot = std::move(event);
    });
    std::vector<GlobalEvent> defaults;
    DefaultGlobalEvents(defaults);
    // A default-built record already holds the 13 default events. Without this the list would grow
    // to 26 and its positions would no longer match the kinds.
    settings.global_events.clear();
    for (std::size_t kind = 0; kind < kGlobalEventKindCount; ++kind) {
        if (slots[kind]) {
            settings.global_events.push_back(std::move(*slots[kind]));
        } else {
            // Taking defaults[kind] relies on DefaultGlobalEvents listing the kinds in order. A
            // document without any global_events gets all the defaults and a rewrite request.
            settings.global_events.push_back(std::move(defaults[kind]));
            rewriteRequest = true;
        }
    }
}

// Separates no body from an empty one: a missing table gives nullopt, while a table that is
// present gives a body whatever it contains. Both global bodies report issues under the same
// location kind, so the prefix tells them apart.
std::optional<ActionBody> ReadGlobalBody(const toml::table& document, std::string_view key, std::string_view prefix,
                                         ConfigIssueList& issues) {
    const toml::table* table = FindTable(document, key);
    if (!table) return std::nullopt;
    IssueLocation location;
    location.location_kind = IssueLocationKind::GlobalBeforeAfter;
    location.key_prefix = std::string(prefix);
    ActionBody body;
    ReadActionBody(*table, body, issues, location);
    return body;
}

// Calls `read` with the section's table, or requests a rewrite when the document has none.
template <typename Read>
void ReadBlock(const toml::table& document, std::string_view key, bool& rewriteRequest, Read read) {
    if (const toml::table* table = FindTable(document, key)) {
        read(*table);
    } else {
        rewriteRequest = true;
    }
}

}  // namespace

// The seven blocks and the lists are written even when they hold only defaults or nothing, so a
// written document does not trigger the missing-block rewrite in ReadSettings.
toml::table WriteSettings(const Settings& settings) {
    toml::table document;
    AddSchemaVersion(document, "general", WriteGeneral(settings.general));
    AddSchemaVersion(document, "hint_window", WriteHintWindow(settings.hint_window));
    AddSchemaVersion(document, "gesture_trail", WriteGestureTrail(settings.gesture_trail));
    AddSchemaVersion(document, "display_message", WriteDisplayMessage(settings.display_message));
    AddSchemaVersion(document, "gesture_matching", WriteGestureMatching(settings.gesture_matching));
    AddSchemaVersion(document, "text_expansion", WriteTextExpansion(settings.text_expansion));
    AddSchemaVersion(document, "autocorrect", WriteAutocorrect(settings.autocorrect));

    document.insert_or_assign("gestures", WriteEntries(settings.gestures, WriteGestureDefinition));
    document.insert_or_assign("gesture_profiles", WriteEntries(settings.gesture_profiles, WriteGestureProfile));
    // Action comments are stored apart from the groups and have no key of their own in the
    // document. One lookup over them is passed to the writer of every group.
    ActionCommentLookup comments(settings.action_comments);
    document.insert_or_assign("application_groups",
                              WriteEntries(settings.application_groups, [&](const ApplicationGroup& group) {
                                  return WriteApplicationGroup(group, comments);
                              }));
    document.insert_or_assign("exclusion_zones", WriteEntries(settings.exclusion_zones, WriteExclusionZone));
    document.insert_or_assign("global_events", WriteEntries(settings.global_events, WriteGlobalEvent));

    // An unset body writes no key, which ReadGlobalBody turns back into nullopt.
    if (settings.global_before_action)
        AddSchemaVersion(document, "global_before_action", WriteActionBody(*settings.global_before_action));
    if (settings.global_after_action)
        AddSchemaVersion(document, "global_after_action", WriteActionBody(*settings.global_after_action));

    document.insert_or_assign("plugins", WriteEntries(settings.plugins, WritePluginRegistration));
    WriteRendererMaps(settings, document);
    document.insert_or_assign("snippets", WriteEntries(settings.snippets, WriteSnippet));
    return document;
}

// Expects a default-built record: most lists are appended to, so reading into a filled one would
// double their entries. ReadBlock and ReadGlobalEvents only ever raise rewriteRequest, so the
// caller must initialise it.
void ReadSettings(const toml::table& document, Settings& settings, ConfigIssueList& issues, bool& rewriteRequest) {
    ReadBlock(document, "general", rewriteRequest, [&](const toml::table& table) {
        ReadGeneral(table, settings.general, issues, rewriteRequest);
    });
    ReadBlock(document, "hint_window", rewriteRequest, [&](const toml::table& table) {
        ReadHintWindow(table, settings.hint_window, issues, rewriteRequest);
    });
    ReadBlock(document, "gesture_trail", rewriteRequest, [&](const toml::table& table) {
        ReadGestureTrail(table, settings.gesture_trail, issues, rewriteRequest);
    });
    ReadBlock(document, "display_message", rewriteRequest, [&](const toml::table& table) {
        ReadDisplayMessage(table, settings.display_message, issues, rewriteRequest);
    });
    ReadBlock(document, "gesture_matching", rewriteRequest, [&](const toml::table& table) {
        ReadGestureMatching(table, settings.gesture_matching, issues, rewriteRequest);
    });
    ReadBlock(document, "text_expansion", rewriteRequest, [&](const toml::table& table) {
        ReadTextExpansion(table, settings.text_expansion, rewriteRequest);
    });
    // autocorrect came later than the other blocks: a file without it is complete as it stands.
    if (const toml::table* table = FindTable(document, "autocorrect")) ReadAutocorrect(*table, settings.autocorrect);

    ForEachTable(document, "gestures", [&](const toml::table& table) { ReadGestureDefinition(table, settings, issues); });
    ForEachTable(document, "gesture_profiles", [&](const toml::table& table) {
        // A fresh profile for every table keeps values of one entry from leaking into the next.
        // When the reader returns false, the profile is dropped.
        GestureProfile profile;
        if (ReadGestureProfile(table, profile, issues)) settings.gesture_profiles.push_back(std::move(profile));
    });
    // Writes into settings.action_comments while the groups are read, the counterpart of
    // ActionCommentLookup in WriteSettings. It is created once, ahead of the loop, and shared by
    // all groups.
    ActionCommentRecorder comments(settings.action_comments);
    ForEachTable(document, "application_groups", [&](const toml::table& table) {
        ApplicationGroup group;
        if (ReadApplicationGroup(table, group, comments, issues)) {
            settings.application_groups.push_back(std::move(group));
        } else {
            // A group is refused when its id is missing, so the issue can name only the kind of
            // item, not which one.
            IssueLocation location;
            location.location_kind = IssueLocationKind::ApplicationGroup;
            issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        }
    });
    // Zones are numbered by the tables read, from 1: exclusion_zones[2] is the second table.
    ForEachTable(document, "exclusion_zones", [&](const toml::table& table) {
        IssueLocation location;
        location.location_kind = IssueLocationKind::ExclusionZone;
        location.item_id = std::to_string(settings.exclusion_zones.size() + 1);
        ExclusionZone zone;
        ReadExclusionZone(table, zone, issues, location);
        // Every zone is added, whatever issues it raised. That keeps size() + 1 equal to the
        // table's number; leaving one out would give the next zone the same number.
        settings.exclusion_zones.push_back(std::move(zone));
    });

    ReadGlobalEvents(document, settings, issues, rewriteRequest);

    if (auto body = ReadGlobalBody(document, "global_before_action", "before.", issues))
        settings.global_before_action = std::move(body);
    if (auto body = ReadGlobalBody(document, "global_after_action", "after.", issues))
        settings.global_after_action = std::move(body);

    ForEachTable(document, "plugins", [&](const toml::table& table) {
        PluginRegistration plugin;
        if (ReadPluginRegistration(table, plugin, issues)) {
            settings.plugins.push_back(std::move(plugin));
        } else {
            IssueLocation location;
            location.location_kind = IssueLocationKind::Plugins;
            issues.emplace_back(location, ConfigIssueCode::MissingValueDropped, "id", std::string());
        }
    });

    // A missing renderer_plugin becomes the empty text, which means that no plugin draws styled
    // trails.
    settings.renderer_plugin = std::string(StringAt(document, "renderer_plugin").value_or(std::string_view()));
    // Runs after the blocks and renderer_plugin are read, because it changes the same record:
    // called earlier, its changes could be overwritten by the block readers.
    MigrateLegacyOwnerKeys(document, settings);
    ReadRendererStyles(document, settings);
    ReadButtonStyles(document, settings);
    ReadRendererShuffle(document, settings);

    ForEachTable(document, "snippets", [&](const toml::table& table) {
        Snippet snippet;
        // A refused snippet is left out without a further issue from here; ReadSnippet has the
        // issue list itself.
        if (ReadSnippet(table, snippet, issues)) settings.snippets.push_back(std::move(snippet));
    });
}

}  // namespace vn::config
