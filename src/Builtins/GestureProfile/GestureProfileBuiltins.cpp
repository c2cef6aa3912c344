// The GestureProfile builtins: list the profiles of the current settings, read the active one, and
// ask the shell to switch, as the tray menu's profile command does.
#include <atomic>

#include "Base/Text/Utf.h"
#include "Builtins/GestureProfile/GestureProfileBuiltinHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/ScriptSettings.h"
#include "Settings/Settings.h"

namespace vn::scripting {
namespace {

NullGestureProfileBuiltinHost g_nullHost;
// Never null: it starts at the null host, and the setter puts that back when given null, so
// readers need no test.
std::atomic<IGestureProfileBuiltinHost*> g_host{&g_nullHost};

// Shared body of the two indexed getters; the member pointer picks the id or the name. It reads
// the list that Bi_GestureProfileEnumerateAll left in the context.
BuiltinResult EnumeratedEntry(BuiltinId id, std::span<const Value> args, ExecutionContext& context,
                              std::u16string EnumeratedGestureProfile::*field) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const std::int64_t index = args[0].AsInteger();
    const auto& list = context.enumeratedGestureProfiles;
    // The sign is tested before the cast, which would turn -1 into a huge index. With three
    // entries, 0 to 2 are valid; -1 and 3 give an empty text, not a failed call.
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        result.value = Value::Text(std::u16string());
    else
        result.value = Value::Text(list[static_cast<std::size_t>(index)].*field);
    return result;
}

}  // namespace

void SetGestureProfileBuiltinHost(IGestureProfileBuiltinHost* host) noexcept {
    // The release store pairs with the acquire load in the getter, so a run thread that sees the
    // new pointer also sees the host as it was set up before registration.
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

// The reference is not owned and takes no lock, which is why a registered host has to stay alive
// while runs can use it.
IGestureProfileBuiltinHost& GestureProfileBuiltinHost() noexcept { return *g_host.load(std::memory_order_acquire); }

// Copies ids and names into the context, so later lookups by index stay consistent even if the
// settings change in between.
BuiltinResult Bi_GestureProfileEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::GestureProfileEnumerateAll, args, result)) return result;
    auto& list = context.enumeratedGestureProfiles;
    // Cleared before the settings are asked for: without settings the count is 0 and no entries of
    // an earlier call remain.
    list.clear();
    if (const auto settings = CurrentScriptSettings()) {
        for (const config::GestureProfile& profile : settings->gesture_profiles)
            list.push_back({base::Utf8ToUtf16(profile.id), base::Utf8ToUtf16(profile.name)});
    }
    result.value = Value::Integer(static_cast<std::int64_t>(list.size()));
    return result;
}

BuiltinResult Bi_GestureProfileGetEnumeratedIdAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEntry(BuiltinId::GestureProfileGetEnumeratedIdAt, args, context, &EnumeratedGestureProfile::id);
}

BuiltinResult Bi_GestureProfileGetEnumeratedNameAt(std::span<const Value> args, ExecutionContext& context) {
    return EnumeratedEntry(BuiltinId::GestureProfileGetEnumeratedNameAt, args, context, &EnumeratedGestureProfile::name);
}

// Gives an empty text when no profile is active, as the null host reports.
BuiltinResult Bi_GestureProfileGetActiveId(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::GestureProfileGetActiveId, args, result)) return result;
    result.value = Value::Text(base::Utf8ToUtf16(GestureProfileBuiltinHost().ActiveProfileId()));
    return result;
}

// Joins two sources: the host knows the active id, the settings know the names. They are read
// separately, so the id may have no match in these settings; the empty text set first is then the
// answer.
BuiltinResult Bi_GestureProfileGetActiveName(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::GestureProfileGetActiveName, args, result)) return result;
    result.value = Value::Text(std::u16string());
    const auto settings = CurrentScriptSettings();
    const std::string active = GestureProfileBuiltinHost().ActiveProfileId();
    if (!settings || active.empty()) return result;
    for (const config::GestureProfile& profile : settings->gesture_profiles) {
        // Compared in UTF-8, as both sides hold it; the first profile with the id wins.
        if (profile.id == active) {
            result.value = Value::Text(base::Utf8ToUtf16(profile.name));
            break;
        }
    }
    return result;
}

// True means only that the request was posted. A script that reads the active id right afterwards
// may still get the old one.
BuiltinResult Bi_GestureProfileSwitch(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::GestureProfileSwitch, args, result)) return result;
    // The switch happens on the main thread after this returns; the id is compared exactly there.
    result.value = Value::Bool(GestureProfileBuiltinHost().PostSwitch(base::Utf16ToUtf8(args[0].AsText())));
    return result;
}

}  // namespace vn::scripting
