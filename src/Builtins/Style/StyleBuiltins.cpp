// The Style builtins: read and change the trail style the renderer plugin draws. They only read copies
// (the settings snapshot, the catalogue) and post the change, so StyleGetCurrent right after StyleSet
// can still report the old key.
#include <atomic>

#include "Base/Text/Utf.h"
#include "Builtins/Style/StyleBuiltinHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

NullStyleBuiltinHost g_nullHost;
// Never null: it starts at the null host and SetStyleBuiltinHost puts that back for a null
// argument, so StyleBuiltinHost can dereference it unchecked.
std::atomic<IStyleBuiltinHost*> g_host{&g_nullHost};

bool Locked(const RendererStyleEntry& entry) { return (entry.flags & kRendererStyleLocked) != 0; }
bool IsDefault(const RendererStyleEntry& entry) { return (entry.flags & kRendererStyleDefault) != 0; }

// The pointer leads into the given vector and is valid only while that vector lives unchanged. A
// lock on the default entry is not looked at.
const RendererStyleEntry* FirstDefault(const std::vector<RendererStyleEntry>& entries) {
    for (const RendererStyleEntry& entry : entries)
        if (IsDefault(entry)) return &entry;
    return nullptr;
}

// The selected style when it is in the catalogue and not locked, else the default one; null for neither.
const RendererStyleEntry* CurrentEntry(const RendererStyleCatalog& catalog) {
    for (const RendererStyleEntry& entry : catalog.entries) {
        if (entry.id != catalog.selectedStyleId) continue;
        if (!Locked(entry)) return &entry;
        // The selected style was found but is locked, so the search ends and the default is used.
        break;
    }
    return FirstDefault(catalog.entries);
}

// True means the change was posted, not that it has taken effect.
bool Request(const RendererStyleCatalog& catalog, std::int32_t styleId) {
    return StyleBuiltinHost().RequestSelectStyle(catalog.rendererPluginId, styleId);
}

// Changes only ASCII capitals; the bytes of multi-byte UTF-8 characters are all 0x80 or above and
// pass through intact.
std::string LoweredAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

void SetStyleBuiltinHost(IStyleBuiltinHost* host) noexcept {
    // The release store pairs with the acquire load in StyleBuiltinHost, so a run thread that sees
    // the new pointer also sees the host fully built.
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

IStyleBuiltinHost& StyleBuiltinHost() noexcept { return *g_host.load(std::memory_order_acquire); }

std::optional<RendererStyleCatalog> GetRendererStyleCatalog() {
    // One snapshot supplies both the plugin name and its stored style, so the two belong together
    // even if the settings change meanwhile; the shared pointer keeps it alive until the return.
    const std::shared_ptr<const config::Settings> settings = CurrentScriptSettings();
    if (!settings || settings->renderer_plugin.empty()) return std::nullopt;
    std::optional<std::vector<RendererStyleEntry>> entries = StyleBuiltinHost().StyleCatalog(settings->renderer_plugin);
    if (!entries) return std::nullopt;
    RendererStyleCatalog catalog;
    catalog.rendererPluginId = settings->renderer_plugin;
    catalog.entries = std::move(*entries);
    catalog.selectedStyleId = static_cast<std::int32_t>(settings->RendererStyleFor(settings->renderer_plugin));
    return catalog;
}

BuiltinResult Bi_StyleGetCurrent(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StyleGetCurrent, args, result)) return result;
    // Set before the lookups, so that a missing catalogue or the lack of a current style gives
    // empty text.
    result.value = Value::Text(std::u16string());
    const std::optional<RendererStyleCatalog> catalog = GetRendererStyleCatalog();
    if (!catalog) return result;
    // Shuffle must be tested before CurrentEntry, which would look for -1 among the entries and
    // fall back to the default style.
    if (catalog->selectedStyleId == kShuffleStyleId) {
        result.value = Value::Text(u"shuffle");
    } else if (const RendererStyleEntry* entry = CurrentEntry(*catalog)) {
        result.value = Value::Text(base::Utf8ToUtf16(entry->key));
    }
    return result;
}

// Walks the catalogue in the plugin's order, wraps at the end and requests the first unlocked
// style other than the anchor. False means there was no such style or the request could not be
// posted; no further style is tried after a failed post.
BuiltinResult Bi_StyleNext(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StyleNext, args, result)) return result;
    result.value = Value::Bool(false);
    const std::optional<RendererStyleCatalog> catalog = GetRendererStyleCatalog();
    if (!catalog || catalog->entries.empty()) return result;
    const std::vector<RendererStyleEntry>& entries = catalog->entries;
    // Shuffle, or a selection that is missing or locked, counts from the default style.
    const RendererStyleEntry* anchor = CurrentEntry(*catalog);
    const std::size_t n = entries.size();
    // The anchor points into this same vector, so the subtraction gives its index.
    const std::size_t p = anchor ? static_cast<std::size_t>(anchor - entries.data()) : 0;
    // With 4 entries and the anchor at 2 the order is 3, 0, 1, 2, and the last is skipped as the
    // anchor itself. With no anchor the walk starts at entry 1 and still reaches entry 0 on the
    // last step.
    for (std::size_t i = 1; i <= n; ++i) {
        const RendererStyleEntry& entry = entries[(p + i) % n];
        if (&entry == anchor || Locked(entry)) continue;
        result.value = Value::Bool(Request(*catalog, entry.id));
        return result;
    }
    return result;
}

BuiltinResult Bi_StyleSet(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::StyleSet, args, result)) return result;
    result.value = Value::Bool(false);
    // The argument is read only after the check has passed. Lowering it makes the match ignore
    // ASCII case, given that catalogue keys are lower-case.
    const std::string key = LoweredAscii(base::Utf16ToUtf8(args[0].AsText()));
    const std::optional<RendererStyleCatalog> catalog = GetRendererStyleCatalog();
    if (!catalog) return result;
    // Tested before the entries, so this word always means shuffle, even if a style had it as its
    // key. A catalogue is still required.
    if (key == "shuffle") {
        result.value = Value::Bool(Request(*catalog, kShuffleStyleId));
        return result;
    }
    for (const RendererStyleEntry& entry : catalog->entries) {
        // A locked match is passed over like a wrong key, so asking for a locked style ends in
        // false.
        if (entry.key != key || Locked(entry)) continue;
        result.value = Value::Bool(Request(*catalog, entry.id));
        return result;
    }
    return result;
}

}  // namespace vn::scripting
