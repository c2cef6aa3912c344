#pragma once
// console.toml: what the diagnostic console keeps between runs (the Script tab's text, the window's
// placement, the selected tab, the output pane and the split), apart from config.toml so that typing in
// the console never rewrites the configuration.
//
// console.toml is outside input: every key is read by type with the configuration's conversion rules,
// a wrong type gives that key's default, and a ratio that is not a finite number reads as the default.
// Thread: any (free functions of their arguments).
#include <cstdint>
#include <string>
#include <string_view>

#include "Settings/Toml.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app {

inline constexpr float kDefaultScriptSplitRatio = 0.7f;

struct ConsoleState {
    std::string scriptText;  // UTF-8
    std::int32_t windowLeft = 0;
    std::int32_t windowTop = 0;
    std::int32_t windowRight = 0;
    std::int32_t windowBottom = 0;
    bool windowMaximized = false;
    bool hasWindowRect = false;  // the four coordinates and windowMaximized are valid
    std::int32_t selectedTab = 0;  // 0 System, 1 User, 2 Script; clamped when applied
    bool showScriptConsole = true;
    float scriptSplitRatio = kDefaultScriptSplitRatio;
};

// Equal for the purpose of skipping a save: the rectangle counts only when both have one.
bool SameConsoleState(const ConsoleState& a, const ConsoleState& b);

class ConsoleSettingsStore {
public:
    static ConsoleState Parse(const toml::table& table);
    static toml::table ToTable(const ConsoleState& state);
    // The three-line header and an empty line, then the formatted table.
    static std::string Write(const ConsoleState& state);
    // Defaults when the text is not TOML.
    static ConsoleState ParseText(std::string_view utf8Text);
    // A plain console.toml; defaults when it is missing or cannot be read.
    static ConsoleState Load(std::u16string_view path);
};

// The console's state as console.toml's owner for the protected-file operations: the text of the state it
// holds, and the state taken from a loaded text.
class ConsoleStateText final : public config::IConsoleSettingsStore {
public:
    ConsoleStateText() = default;
    explicit ConsoleStateText(ConsoleState state) : state_(std::move(state)) {}

    std::string DefaultStateText() const override { return ConsoleSettingsStore::Write(ConsoleState()); }
    std::string CurrentStateText() const override { return ConsoleSettingsStore::Write(state_); }
    bool LoadStateText(std::string_view utf8Text) override;

    const ConsoleState& State() const { return state_; }
    ConsoleState TakeState() { return std::move(state_); }

private:
    ConsoleState state_;
};

}  // namespace vn::app
