/*
 * Builds the text by appending TOML fragments in one pass, without parsing the result. Root keys
 * come first, then the single tables, then each application group followed by its actions, because
 * a key or an `[[application_groups.actions]]` entry belongs to the header written before it.
 * Group name and index `n` decide what an action contains, so equal arguments give equal text.
 */
#pragma once
// A realistic large config.toml for the load-time tests and the load benchmark: several application
// groups (a Global one, three ordinary ones and an ignored one), each with many actions covering every
// trigger type, script bodies of several lines and profile restrictions. Without planted faults the
// configuration loads with no issue at all; `withFaults` adds a known set of repairs and warnings.
#include <cstddef>
#include <string>

namespace vn::config::testing {

inline std::string LargeConfigText(std::size_t actionsPerGroup, bool withFaults) {
    static const char* const kModifierSets[] = {
        "['ctrl']", "['shift']", "['alt']", "['win']", "['ctrl', 'shift']", "['ctrl', 'alt']", "['ctrl', 'win']",
        "['shift', 'alt']", "['shift', 'win']", "['alt', 'win']", "['ctrl', 'shift', 'alt']", "['ctrl', 'shift', 'win']",
        "['ctrl', 'alt', 'win']", "['shift', 'alt', 'win']", "['ctrl', 'shift', 'alt', 'win']", "[]",
    };
    static const char* const kButtons[] = {"left", "right", "middle", "x1", "x2"};
    // Both arrays must stay above `[general]`; below it they would become keys of that table.
    // Groups and actions refer to the profile ids declared here.
    std::string text =
        "gesture_profiles = [{ id = 'work', name = 'Work' }, { id = 'home', name = 'Home' }]\n"
        "plugins = [{ id = 'midi.host', exe_path = 'C:\\\\Plugins\\\\midi.exe', channel_name = 'midi', engine_key = 'midi' }]\n"
        "[general]\ndraw_buttons = ['right']\nignore_modifier_keys = ['ctrl']\ndraw_key = 'f13'\n"
        "[global_before_action]\nengine = 'script'\nscript_body = '''Print(\"before\")\n'''\n";
    if (withFaults) text += "[[global_events]]\nkind = 'mouse_right'\nenabled = true\nconsume_event = true\n";

    const char* const groups[] = {"global", "browsers", "editor", "games", "ignored"};
    for (const char* group : groups) {
        const std::string id = group;
        text += "\n[[application_groups]]\nid = '" + id + "'\nname = 'The " + id + " group'\n";
        // Keys of the group itself must be added before the action loop; after an action header
        // they would land in that action.
        if (id == "global") text += "is_global = true\n";
        if (id == "ignored") text += "is_ignored = true\n";
        if (id == "browsers") {
            text += "qualifiers = [{ kind = 'executable_name', match_type = 'regex', value = '^(firefox|chrome)\\.exe$' }";
            // The open parenthesis makes the regex invalid while the TOML around it stays well
            // formed.
            if (withFaults) text += ", { kind = 'window_title', match_type = 'regex', value = '(unclosed' }";
            text += "]\n";
        }
        if (id == "editor") {
            text += "qualifiers = [{ kind = 'executable_name', value = 'code.exe' }]\nprofile_ids = ['work']\n"
                    "before = { mode = 'explicit', script = { engine = 'steps', steps_body = '''[[steps]]\nkind = \"wait\"\n''' } }\n";
        }
        if (id == "games") text += "region_layout = { enabled = true, rows = 3, cols = 3 }\nhotkeys_enabled = false\n";
        for (std::size_t n = 0; n < actionsPerGroup; ++n) {
            const std::string action = id + "_" + std::to_string(n);
            text += "[[application_groups.actions]]\nid = '" + action + "'\nname = 'Action " + std::to_string(n) + "'\n";
            // The `else` keeps profile_ids from appearing twice in one action, which TOML forbids:
            // n = 135 meets both conditions and takes only the first list.
            if (n % 11 == 3) text += "profile_ids = ['work']\n";
            else if (n % 13 == 5) text += "profile_ids = ['home', 'work']\n";
            if (n % 17 == 7) text += "comments = 'why this one exists'\n";
            // Modulo 15 leaves out the last set, `[]`, so hotkeys and chords have at least one
            // modifier. n = 28 gives shift+c. Letter and set repeat together after 26 * 15 = 390
            // actions, but 390 is no multiple of 7, so the same hotkey returns only after 2730.
            const std::string modifiers = kModifierSets[(n / 26) % 15];
            const std::string letter(1, static_cast<char>('a' + n % 26));
            text += "triggers = [";
            // The seven remainders each have a case, so an action gets exactly one trigger, and a
            // group needs seven actions to cover them all.
            switch (n % 7) {
                case 0: text += "{ type = 'hotkey', modifiers = " + modifiers + ", key = '" + letter + "' }"; break;
                case 1:
                    text += "{ type = 'gesture', gesture = 'g" + std::to_string(n) + "', modifiers = ['shift'], timing = 'after'";
                    // The column runs from 1 to 3, within the three columns of the games layout; n
                    // = 8 gives column 3.
                    if (id == "games") text += ", region_cells = [{ row = 1, col = " + std::to_string(1 + n % 3) + " }]";
                    text += " }";
                    break;
                case 2:
                    // n = 9 gives x2, then right, with ctrl. Modulo 16 lets in the empty modifier
                    // set here, first for n = 375 to 399.
                    text += "{ type = 'mouse_sequence', presses = [{ button = '" + std::string(kButtons[n % 5]) + "' }, { button = '" +
                            kButtons[(n / 5) % 5] + "' }], modifiers = " + kModifierSets[(n / 25) % 16] + " }";
                    break;
                case 3:
                    text += "{ type = 'text_expansion', pattern = 'abbr" + std::to_string(n) + "', follow_case = " +
                            (n % 2 ? "true" : "false") + " }";
                    break;
                case 4: text += "{ type = 'wheel', direction = 'up', gesture = 'w" + std::to_string(n) + "', modifiers = ['alt'] }"; break;
                case 5: text += "{ type = 'chord', button = 'right', chord_key = '" + letter + "', modifiers = " + modifiers + " }"; break;
                case 6: text += "{ type = 'plugin_event', source = 'Midi', event = 'note" + std::to_string(n) + "' }"; break;
            }
            text += "]\n";
            // With three engines and seven trigger types, 21 consecutive actions pair each engine
            // with each type.
            if (n % 3 == 0)
                text += "script = { engine = 'script', script_body = '''x = " + std::to_string(n) + "\nPrint(x)\nSleep(10)\n''' }\n";
            else if (n % 3 == 1)
                text += "script = { engine = 'ahk', ahk_body = '''Send \"{Enter}\"\n''', ahk_wait = false }\n";
            else
                text += "script = { engine = 'midi', midi_body = 'note_on 60' }\n";
        }
        if (withFaults && id == "browsers") {
            // Two actions with the same gesture: the first always wins.
            text += "[[application_groups.actions]]\nid = 'tie_first'\ntriggers = [{ type = 'gesture', gesture = 'same' }]\n"
                    "[[application_groups.actions]]\nid = 'tie_second'\ntriggers = [{ type = 'gesture', gesture = 'same' }]\n";
        }
        if (withFaults && id == "editor") {
            // No profile `gone` is declared, and both actions claim ctrl+s and the abbreviation
            // `sig`.
            text += "[[application_groups.actions]]\nid = 'save'\nprofile_ids = ['gone']\ntriggers = [{ type = 'hotkey', modifiers = ['ctrl'], key = 's' },"
                    " { type = 'text_expansion', pattern = 'sig' }]\n"
                    "[[application_groups.actions]]\nid = 'save_too'\ntriggers = [{ type = 'hotkey', modifiers = ['ctrl'], key = 's' },"
                    " { type = 'text_expansion', pattern = 'sig' }]\n";
        }
    }
    // The `global` group above is already marked is_global, so this one is a second claim.
    if (withFaults) text += "\n[[application_groups]]\nid = 'second_global'\nis_global = true\n";
    return text;
}

}  // namespace vn::config::testing
