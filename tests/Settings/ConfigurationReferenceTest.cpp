// The reference tables of docs/configuration.md come from the readers and writers themselves: each
// table's key, type and default columns are what the document writer writes after the document reader
// read a minimal entry (the entry's required keys only), so the default is what a user gets by leaving a
// key out. The test fails when a table and the code disagree; run it with VN_UPDATE_CONFIG_REFERENCE=1
// to rewrite those three columns in the guide (the allowed-values and meaning columns are kept; a new
// key gets empty ones, which the test then names).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Settings/ConfigIssue.h"
#include "Settings/SettingsDocument.h"
#include "Settings/TomlValue.h"
#include "Support/GuideDocument.h"

namespace vn::config {
namespace {

constexpr std::string_view kGuide = "configuration.md";

// One reference table: the entry at `path` of the document that the writer writes after reading
// `minimal` (and, for the types and the keys written only when set, after reading `full`).
struct ReferenceSource {
    // Must equal the name of a table in the guide. UpdatedGuide pairs the two by this text and
    // reports a name that is found on one side but not on the other.
    std::string_view name;
    // Besides feeding the reader, this text is parsed once more on its own: the keys it spells out
    // at `path` are the ones the guide marks as required.
    std::string_view minimal;
    std::string_view path;  // dot-separated keys and array indices; empty: the document itself
    std::string_view full;  // optional keys set; empty: the same as minimal
    // Compared with the full name, prefix included, so a table inside a flattened one has to be
    // listed as "outer.inner".
    std::vector<std::string_view> flattened;  // sub-tables whose keys are listed here as "table.key"
    // These texts win over everything else, even over "required". The global_events row needs
    // that: its path ends in index 7 while its sample holds a single entry, so the sample lookup
    // finds nothing and `kind` would not be marked as required.
    std::map<std::string_view, std::string> defaults;  // default texts the written value cannot show
};

// Declared ahead because DefaultExcludedAppsText needs it; the definition stands below, next to
// the other text helpers.
std::string InlineText(const toml::node& node);

// The writer leaves the default list out of the file; the guide shows it.
std::string DefaultExcludedAppsText() {
    std::vector<std::string> apps;
    DefaultExcludedApps(apps);
    toml::array array;
    for (const std::string& app : apps) array.push_back(app);
    return "`" + InlineText(array) + "`";
}

// Built on the first call and shared afterwards. The views in it point at string literals and
// UpdatedGuide holds a pointer to an element, so the list has to stay constant.
const std::vector<ReferenceSource>& Sources() {
    // Samples that name a gesture or a profile also define it, as the `full` text of trigger_wheel
    // does with g1, because an issue raised while reading a sample counts as a problem.
    static const std::vector<ReferenceSource> sources = {
        {"root", "", "",
         "gestures = [{id = 'g'}]\ngesture_profiles = [{id = 'p'}]\napplication_groups = [{id = 'a'}]\n"
         "exclusion_zones = [{}]\nplugins = [{id = 'm', exe_path = 'm.exe', channel_name = 'm'}]\n"
         "snippets = [{id = 's'}]\nrenderer_plugin = 'Brush'\nrenderer_styles = {Brush = 2}\nrenderer_shuffle = {Brush = [1, 2]}\n"
         "button_styles = {right = {trail = 'none'}}\n"
         "[global_before_action]\nengine = 'script'\n[global_after_action]\nengine = 'script'\n",
         {},
         {}},
        {"general", "", "general", "general.seed_version = 3\ngeneral.combination_only_buttons = ['x1']\n",
         {"stop_all_actions_hotkey"},
         {}},
        {"hint_window", "", "hint_window", "", {"group_label", "action_label", "note_label"}, {}},
        {"gesture_trail", "", "gesture_trail",
         "[gesture_trail]\ncolors_by_button = [{button = 'left', color_argb = '#FFFF0000'}]\n"
         "widths_by_button = [{button = 'left', width_px = 3}]\n",
         {},
         {}},
        {"display_message", "", "display_message", "", {}, {}},
        {"gesture_matching", "", "gesture_matching", "", {}, {}},
        {"text_expansion", "", "text_expansion", "", {}, {}},
        {"autocorrect", "", "autocorrect", "[autocorrect]\nexcluded_apps = ['x.exe']\n", {},
         {{"excluded_apps", DefaultExcludedAppsText()}}},
        {"gestures", "[[gestures]]\nid = 'g'\n", "gestures.0",
         "[[gestures]]\nid = 'g'\npoint_patterns = [{points = [[0, 0], [0, 100]]}]\n"
         "multi_point_patterns = [{finger_paths = [{points = [[0, 0], [0, 100]]}]}]\n",
         {},
         {{"name", "the id"}}},
        {"gesture_profiles", "[[gesture_profiles]]\nid = 'p'\n", "gesture_profiles.0", "", {}, {{"name", "the id"}}},
        {"application_groups", "[[application_groups]]\nid = 'g'\n", "application_groups.0",
         "[[gesture_profiles]]\nid = 'p'\n[[application_groups]]\nid = 'g'\ncancel_timeout_ms = 800\n"
         "profile_ids = ['p']\nqualifiers = [{value = 'x.exe'}]\nactions = [{id = 'a'}]\nexclusion_zones = [{}]\n",
         {"region_layout", "before", "after"},
         {{"name", "the id"}}},
        {"qualifiers", "[[application_groups]]\nid = 'g'\nqualifiers = [{value = 'notepad.exe'}]\n",
         "application_groups.0.qualifiers.0", "", {}, {}},
        {"actions", "[[application_groups]]\nid = 'g'\nactions = [{id = 'a'}]\n", "application_groups.0.actions.0",
         "[[gesture_profiles]]\nid = 'p'\n[[application_groups]]\nid = 'g'\nactions = [{id = 'a', profile_ids = ['p'], comments = 'c', "
         "triggers = [{type = 'hotkey', key = 'F1'}]}]\n",
         {},
         {{"name", "the id"}, {"comments", "empty"}}},
        {"script", "[[application_groups]]\nid = 'g'\nactions = [{id = 'a'}]\n",
         "application_groups.0.actions.0.script",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', script = {engine = 'Synth', Synth_body = 'x', "
         "plugin_timeout_ms = 500, ahk_wait = false}}]\n",
         {},
         {{"ahk_wait", "`true`"}, {"Synth_body", "not set"}}},
        {"trigger_hotkey", "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'hotkey', key = 'F1'}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'hotkey', key = 'F1', "
         "modifiers = ['ctrl']}]}]\n",
         {},
         {}},
        {"trigger_gesture",
         "[[gestures]]\nid = 'g1'\npoint_patterns = [{points = [[0, 0], [0, 100]]}]\n"
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'gesture', gesture = 'g1'}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[gestures]]\nid = 'g1'\npoint_patterns = [{points = [[0, 0], [0, 100]]}]\n"
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'gesture', gesture = 'g1', "
         "button = 'right', modifiers = ['ctrl'], region_cells = [{row = 1, col = 1}]}]}]\n",
         {},
         {}},
        {"trigger_mouse_sequence",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'mouse_sequence', "
         "presses = [{button = 'x1'}]}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'mouse_sequence', "
         "presses = [{button = 'x1'}], modifiers = ['ctrl']}]}]\n",
         {},
         {}},
        {"trigger_text_expansion",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'text_expansion', "
         "pattern = 'btw'}]}]\n",
         "application_groups.0.actions.0.triggers.0", "", {}, {}},
        {"trigger_wheel",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'wheel', direction = 'up'}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[gestures]]\nid = 'g1'\npoint_patterns = [{points = [[0, 0], [0, 100]]}]\n"
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'wheel', direction = 'up', "
         "gesture = 'g1', button = 'right', modifiers = ['ctrl']}]}]\n",
         {},
         {}},
        {"trigger_chord",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'chord', "
         "chord_button = 'left'}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'chord', "
         "chord_button = 'left', button = 'right', modifiers = ['ctrl']}]}]\n",
         {},
         {}},
        {"trigger_chord_key",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'chord', chord_key = 'f5'}]}]\n",
         "application_groups.0.actions.0.triggers.0",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'chord', chord_key = 'f5', "
         "button = 'right', modifiers = ['ctrl']}]}]\n",
         {},
         {}},
        {"trigger_plugin_event",
         "[[application_groups]]\nid = 'g'\nactions = [{id = 'a', triggers = [{type = 'plugin_event', "
         "source = 'Midi', event = 'note_on'}]}]\n",
         "application_groups.0.actions.0.triggers.0", "", {}, {}},
        {"exclusion_zones", "[[exclusion_zones]]\n", "exclusion_zones.0",
         "[[exclusion_zones]]\nbuttons = ['left']\n", {}, {}},
        {"global_events", "[[global_events]]\nkind = 'load'\n", "global_events.7", "", {}, {{"kind", "required"}}},
        {"plugins", "[[plugins]]\nid = 'midi'\nexe_path = 'midi.exe'\nchannel_name = 'midi'\n", "plugins.0",
         "[[plugins]]\nid = 'midi'\nexe_path = 'midi.exe'\nchannel_name = 'midi'\nbuiltin_prefix = 'Midi'\nengine_key = 'midi'\nallow_engine_callbacks = true\n",
         {},
         {{"allow_engine_callbacks", "`false`"}}},
        {"snippets", "[[snippets]]\nid = 's'\n", "snippets.0", "", {}, {{"name", "the id"}}},
        {"button_styles", "button_styles = {right = {trail = 'none'}}\n", "button_styles.right",
         "button_styles = {right = {trail = 'style', renderer = 'Brush', style = 2}}\n", {}, {}},
    };
    return sources;
}

// One trip through the reader and the writer. A sample that does not parse records a test failure
// and still yields a table, the one written from untouched Settings, so the caller can go on. The
// table is returned by value, and node pointers taken from it are good only while the caller keeps
// it.
toml::table WrittenAfterReading(std::string_view text, ConfigIssueList& issues) {
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) ADD_FAILURE() << "a sample is not TOML: " << parsed.error().description() << "\n" << text;
    Settings settings;
    // ReadSettings asks for this flag; its result plays no part here.
    bool rewrite = false;
    if (parsed) ReadSettings(parsed.table(), settings, issues, rewrite);
    return WriteSettings(settings);
}

// Follows the path one part at a time. "gestures.0" first takes the key gestures from the root
// table, then element 0 of that array. An empty path gives the root itself; a missing key, an
// index past the end or a step into a scalar gives null. The result points into `root`, which must
// outlive it.
const toml::node* At(const toml::node& root, std::string_view path) {
    const toml::node* node = &root;
    while (node && !path.empty()) {
        const std::size_t dot = path.find('.');
        // With no dot left, substr(0, npos) takes the whole remainder, and the next line then
        // empties the path, which ends the loop after this step.
        const std::string_view part = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        if (const toml::array* array = node->as_array()) {
            // A path part that meets an array must be a number, since std::stoul throws on other
            // text. An index past the end comes back as null.
            node = array->get(static_cast<std::size_t>(std::stoul(std::string(part))));
        } else if (const toml::table* table = node->as_table()) {
            node = table->get(part);
        } else {
            node = nullptr;
        }
    }
    return node;
}

// Prefers the single-quoted TOML form, in which backslashes stand for themselves: a\b becomes
// 'a\b'. That form can hold neither a single quote nor a line break, so such a text takes the
// double-quoted form with escapes: it's "x" becomes "it's \"x\"".
std::string Quoted(std::string_view text) {
    if (text.find('\'') == std::string_view::npos && text.find('\n') == std::string_view::npos)
        return "'" + std::string(text) + "'";
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            // Written as the two characters \n, which also keeps the text on one line; a real line
            // break would split the row of the guide's table.
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// A value in the inline TOML form a user writes.
std::string InlineText(const toml::node& node) {
    // Each as_ call gives null for a node of another type, so the first match decides. Arrays and
    // tables call this function again for their elements, which lets nested values come out as one
    // line.
    if (const auto* text = node.as_string()) return Quoted(text->get());
    if (const auto* number = node.as_integer()) return std::to_string(number->get());
    if (const auto* number = node.as_floating_point()) {
        std::string text = FloatText(number->get());
        // Keeps a whole number recognisable as a float: a text of 10 becomes 10.0, which TOML
        // would otherwise read as an integer. A dot or an exponent already shows it, and the n
        // catches nan and inf, which must not get a suffix.
        if (text.find_first_of(".en") == std::string::npos) text += ".0";
        return text;
    }
    if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
    if (const auto* array = node.as_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < array->size(); ++i) out += (i ? ", " : "") + InlineText(*array->get(i));
        return out + "]";
    }
    if (const auto* table = node.as_table()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : *table) {
            out += (first ? "" : ", ") + std::string(key.str()) + " = " + InlineText(value);
            first = false;
        }
        return out + "}";
    }
    // Reached by the TOML kinds not handled above, which are dates and times.
    return "?";
}

// Names the type by looking at the value, so the result is as exact as the sample. What is neither
// a scalar tested here nor a table is taken to be an array.
std::string TypeName(const toml::node& node) {
    if (node.is_string()) return "string";
    if (node.is_integer()) return "integer";
    if (node.is_floating_point()) return "float";
    if (node.is_boolean()) return "boolean";
    if (node.is_table()) return "table";
    const toml::array& array = *node.as_array();
    // An empty list has no element to tell its type from. This is why `full` samples fill lists:
    // combination_only_buttons = ['x1'] gives "array of strings" where an empty one would give
    // "array".
    if (array.empty()) return "array";
    if (array.is_array_of_tables()) return "array of tables";
    // The first element speaks for the whole list; a mixed list is named after it.
    const toml::node& first = *array.get(0);
    if (first.is_string()) return "array of strings";
    if (first.is_integer()) return "array of integers";
    if (first.is_array()) return "array of arrays";
    return "array";
}

// Tables are too long for a cell, so one shows as a dash and a list of three tables as "3
// entries". An empty list still goes through InlineText and shows as `[]`.
std::string DefaultText(const toml::node& node) {
    if (node.is_table()) return "—";
    if (const toml::array* array = node.as_array(); array && array->is_array_of_tables() && !array->empty())
        return std::to_string(array->size()) + " entries";
    return "`" + InlineText(node) + "`";
}

// `key` is bare and gets its backticks from Cell, while defaultText is ready to print, with
// backticks where it is a value and without them where it is words.
struct Row {
    std::string key, type, defaultText;
};

// Maps each key's printed name to its node. A table named in `flattened` is replaced by its own
// keys under "table.key"; another table stays a single row. The nodes are not copied, so `table`
// has to outlive `out`.
void CollectKeys(const toml::table& table, std::string_view prefix, const std::vector<std::string_view>& flattened,
                 std::map<std::string, const toml::node*>& out) {
    for (const auto& [key, value] : table) {
        const std::string name = std::string(prefix) + std::string(key.str());
        bool flatten = false;
        for (const std::string_view f : flattened) flatten = flatten || f == name;
        if (flatten && value.is_table()) {
            // The temporary string lives until the call returns, so the view passed as the prefix
            // stays valid throughout the recursion.
            CollectKeys(*value.as_table(), name + ".", flattened, out);
        } else {
            out[name] = &value;
        }
    }
}

// The rows of one reference table in key order (the order the file is printed in).
std::vector<Row> GeneratedRows(const ReferenceSource& source, std::string& problems) {
    ConfigIssueList issues;
    // Both documents are named locals because the key maps below hold pointers into them until the
    // last row is built.
    const toml::table minimalDocument = WrittenAfterReading(source.minimal, issues);
    const toml::table fullDocument = WrittenAfterReading(source.full.empty() ? source.minimal : source.full, issues);
    // A sample has to read without issues; otherwise its row could describe a fallback for a bad
    // value instead of the real default.
    for (const ConfigIssue& issue : issues)
        problems += std::string(source.name) + ": its sample raised issue " +
                    std::to_string(static_cast<int>(issue.code)) + " at " + issue.key_path + "\n";
    const toml::node* minimal = At(minimalDocument, source.path);
    const toml::node* full = At(fullDocument, source.path);
    if (!minimal || !minimal->is_table() || !full || !full->is_table()) {
        problems += std::string(source.name) + ": no table at " + std::string(source.path) + "\n";
        // The caller then writes the heading without rows, and the problem noted above makes the
        // test fail.
        return {};
    }
    std::map<std::string, const toml::node*> minimalKeys, fullKeys;
    CollectKeys(*minimal->as_table(), "", source.flattened, minimalKeys);
    CollectKeys(*full->as_table(), "", source.flattened, fullKeys);
    // Joins the two key sets. try_emplace leaves an existing entry alone, so the node from the
    // `full` document decides the type and the minimal one fills in just the keys missing there.
    for (const auto& [key, node] : minimalKeys) fullKeys.try_emplace(key, node);

    // The keys the sample had to give: required.
    std::map<std::string, bool> required;
    // Parses the raw sample again instead of using minimalDocument, because the written document
    // also holds the defaults and no longer shows which keys the user gave. The root sample is
    // empty, so it marks nothing as required.
    toml::parse_result sample = toml::parse(source.minimal);
    if (const toml::node* given = sample ? At(sample.table(), source.path) : nullptr; given && given->is_table())
        for (const auto& [key, value] : *given->as_table()) required[std::string(key.str())] = true;

    std::vector<Row> rows;
    for (const auto& [key, node] : fullKeys) {
        Row row{key, TypeName(*node), std::string()};
        // The order of these tests matters. For gestures, `name` takes the fixed text "the id" in
        // place of whatever was written for the sample id 'g', and `id` becomes "required" instead
        // of showing 'g' as if it were a default.
        if (const auto it = source.defaults.find(key); it != source.defaults.end()) {
            row.defaultText = it->second;
        } else if (required.contains(key)) {
            row.defaultText = "required";
        } else if (const auto it = minimalKeys.find(key); it != minimalKeys.end()) {
            row.defaultText = DefaultText(*it->second);
        } else {
            // The key turned up only after reading `full`, so the writer leaves it out while it
            // has no value.
            row.defaultText = "not set";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Used for printing a key and for finding its old row, so both sides carry the same backticks.
std::string Cell(std::string_view key) { return "`" + std::string(key) + "`"; }

// The guide with every reference table's first three columns generated; the other two are kept.
std::string UpdatedGuide(const std::string& guide, std::string& problems) {
    // Lines and tables come from the same text, so the line numbers in the tables are indices into
    // `lines`.
    std::vector<std::string> lines = vn::testing::GuideLines(guide);
    const std::vector<vn::testing::GuideTable> tables = vn::testing::GuideTables(guide);
    std::string out;
    // The first guide line not yet copied or replaced. It only moves forward, which relies on the
    // tables coming in the order of their lines.
    std::size_t next = 0;
    for (const vn::testing::GuideTable& table : tables) {
        const ReferenceSource* source = nullptr;
        for (const ReferenceSource& s : Sources())
            if (s.name == table.name) source = &s;
        // Copies up to and including firstLine; the generated heading goes directly below it.
        for (; next <= table.firstLine; ++next) out += lines[next] + '\n';
        if (!source) {
            problems += "the guide's reference " + table.name + " has no source in the code\n";
            // A table without a source is copied as it stands, so a rewrite does not lose it.
            for (; next < table.endLine; ++next) out += lines[next] + '\n';
            continue;
        }
        // Old rows by their first cell, backticks included. A row whose key the code no longer
        // writes is not looked up again, so a rewrite drops it together with its hand-written
        // text.
        std::map<std::string, std::vector<std::string>> kept;
        for (const auto& row : table.rows)
            if (!row.empty()) kept[row[0]] = row;
        out += "| key | type | default | allowed values | what it does |\n|---|---|---|---|---|\n";
        for (const Row& row : GeneratedRows(*source, problems)) {
            const auto it = kept.find(Cell(row.key));
            // Cells 3 and 4 are the hand-written columns; 0 to 2 are generated anew. The size
            // checks let a row with fewer cells count as having empty ones.
            const std::string allowed = it != kept.end() && it->second.size() > 3 ? it->second[3] : "";
            const std::string meaning = it != kept.end() && it->second.size() > 4 ? it->second[4] : "";
            out += "| " + Cell(row.key) + " | " + row.type + " | " + row.defaultText + " | " + allowed + " | " +
                   meaning + " |\n";
            // Only the meaning is demanded; an empty allowed-values cell passes.
            if (meaning.empty()) problems += table.name + "." + row.key + " says nothing of what it does\n";
        }
        // Jumps over the old rows. endLine itself is not part of the table and is copied on the
        // next round or by the loop after this one.
        next = table.endLine;
    }
    for (; next < lines.size(); ++next) out += lines[next] + '\n';
    // The opposite check to the one above: here a source without a table in the guide is reported.
    for (const ReferenceSource& source : Sources()) {
        bool found = false;
        for (const auto& table : tables) found = found || table.name == source.name;
        if (!found) problems += "the guide has no reference table " + std::string(source.name) + "\n";
    }
    return out;
}

TEST(ConfigurationReference, TheGuidesTablesAreWhatTheReaderAndWriterDo) {
    const std::string guide = vn::testing::ReadGuide(kGuide);
    ASSERT_FALSE(guide.empty()) << vn::testing::GuidePath(kGuide).string();
    std::string problems;
    const std::string updated = UpdatedGuide(guide, problems);
    // The variable merely has to exist; even the value 0 switches rewriting on.
    if (std::getenv("VN_UPDATE_CONFIG_REFERENCE") && updated != guide) {
        // Binary mode keeps the line ends as built, without a change to CRLF on Windows. The
        // unnamed stream closes at the end of this statement, so the file is complete before the
        // failure is reported.
        std::ofstream(vn::testing::GuidePath(kGuide), std::ios::binary | std::ios::trunc) << updated;
        // A run that rewrites still fails, so that a changed guide cannot slip by as a pass.
        ADD_FAILURE() << "docs/" << kGuide << " rewritten; review and run again";
    }
    // Checked apart from the comparison below, since a guide can match the generated text and
    // still have an empty meaning or lack a table.
    EXPECT_EQ(problems, "");
    if (updated != guide) {
        // The first line that differs, so that a failure names the key.
        const auto have = vn::testing::GuideLines(guide), want = vn::testing::GuideLines(updated);
        // Stops at the shorter text's end if one is the beginning of the other; that side is then
        // shown as "(end)". The message adds 1 because lines are counted from 1.
        std::size_t i = 0;
        while (i < have.size() && i < want.size() && have[i] == want[i]) ++i;
        ADD_FAILURE() << "docs/" << kGuide << " line " << i + 1 << " is\n  "
                      << (i < have.size() ? have[i] : "(end)") << "\nbut the code gives\n  "
                      << (i < want.size() ? want[i] : "(end)")
                      << "\n(VN_UPDATE_CONFIG_REFERENCE=1 rewrites the generated columns)";
    }
}

}  // namespace
}  // namespace vn::config
