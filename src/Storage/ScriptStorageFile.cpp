#include "Storage/ScriptStorageFile.h"

#include "Settings/Toml.h"

#include "Base/Text/Utf.h"
#include "Settings/ConfigText.h"

namespace vn::config {
namespace {

constexpr std::string_view kScriptStorageHeader =
    "# Vantrel script storage -- values scripts keep across restarts\n"
    "# (StorageSetPersistentValue). Plain text, never encrypted: don't keep\n"
    "# secrets here. Regenerated in full on every save.\n"
    "\n";

}  // namespace

StorageProbeDecision StorageDecisionForProbe(const FileProbe& probe) {
    switch (probe.state) {
        case FileProbeState::Missing: return StorageProbeDecision::NoFile;
        case FileProbeState::Failed: return StorageProbeDecision::LeaveAlone;
        case FileProbeState::Exists: break;
    }
    // A folder of that name cannot be opened, which leaves it alone.
    if (!probe.isDirectory && probe.size > kMaxScriptStorageBytes) return StorageProbeDecision::MoveAside;
    return StorageProbeDecision::Read;
}

std::string FormatScriptStorage(const PersistentValueMap& values) {
    toml::table table;
    for (const auto& [key, value] : values) {
        const std::string name = base::Utf16ToUtf8(key);
        std::visit(
            [&table, &name](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, std::u16string>) {
                    table.insert_or_assign(name, base::Utf16ToUtf8(held));
                } else {
                    table.insert_or_assign(name, held);
                }
            },
            value);
    }
    toml::table root;
    root.insert_or_assign("values", std::move(table));
    std::string text(kScriptStorageHeader);
    text += PrintTomlDocument(std::move(root));
    text += '\n';
    return text;
}

std::optional<PersistentValueMap> ParseScriptStorage(std::string_view utf8Text, std::u16string_view sourcePath) {
    toml::parse_result parsed =
        sourcePath.empty() ? toml::parse(utf8Text) : toml::parse(utf8Text, base::Utf16ToUtf8(sourcePath));
    if (!parsed) return std::nullopt;
    PersistentValueMap map;
    const toml::table* values = parsed.table().get_as<toml::table>("values");
    if (!values) return map;
    for (const auto& [key, node] : *values) {
        std::optional<PersistentValue> value;
        if (const auto* flag = node.as_boolean()) {
            value = flag->get();
        } else if (const auto* integer = node.as_integer()) {
            value = integer->get();
        } else if (const auto* real = node.as_floating_point()) {
            value = real->get();
        } else if (const auto* text = node.as_string()) {
            value = base::Utf8ToUtf16(text->get());
        }
        if (value) map.emplace(base::Utf8ToUtf16(key.str()), std::move(*value));
    }
    return map;
}

}  // namespace vn::config
