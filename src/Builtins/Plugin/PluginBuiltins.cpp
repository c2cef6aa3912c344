// PluginSendMessage: a text command to a running plugin and its text reply. The time-out is checked
// here as well as by the host, so a script gets the same error with or without a plugin host.
#include <atomic>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/Utf.h"
#include "Builtins/Plugin/PluginCommandHost.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

constexpr std::uint64_t kMaxTimeoutMs = 10000;

// No plugin host: nothing is connected that could take the command.
class NullPluginCommandHost final : public IPluginCommandHost {
public:
    PluginCommandOutcome SendPluginCommand(std::u16string_view, std::string_view, std::int32_t, std::stop_token) override {
        return {false, {}, base::Utf16ToUtf8(base::LoadLocalizedString(base::StringId::PluginCommandNoTarget, 1024))};
    }
};

NullPluginCommandHost g_nullHost;
std::atomic<IPluginCommandHost*> g_host{&g_nullHost};

}  // namespace

void SetPluginCommandHost(IPluginCommandHost* host) noexcept {
    g_host.store(host != nullptr ? host : &g_nullHost, std::memory_order_release);
}

IPluginCommandHost& PluginCommandHost() noexcept { return *g_host.load(std::memory_order_acquire); }

BuiltinResult Bi_PluginSendMessage(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::PluginSendMessage, args, result)) return result;
    const std::string message = base::Utf16ToUtf8(args[1].AsText());
    // Read as unsigned, so every negative time-out is out of range too.
    const std::int64_t timeout = args[2].AsInteger();
    if (static_cast<std::uint64_t>(timeout) > kMaxTimeoutMs) {
        result.Fail(base::StringId::PluginMessageTimeoutOutOfRange);
        return result;
    }
    const PluginCommandOutcome outcome =
        PluginCommandHost().SendPluginCommand(args[0].AsText(), message, static_cast<std::int32_t>(timeout), context.stopToken);
    if (!outcome.completed) {
        result.FailWithText(outcome.error);
        return result;
    }
    result.value = Value::Text(base::Utf8ToUtf16(outcome.reply));
    return result;
}

}  // namespace vn::scripting
