// Script commands to plugins: each plugin answers one command at a time, the others wait in a bounded
// queue and go out in order as the one before is answered or given up. A reply that comes after its
// wait ended is told on the System stream.
#include <algorithm>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/PrintfFormat.h"
#include "Base/Text/Utf.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/Supervisor/PluginProcessSupervisor.h"
#include "Settings/Settings.h"

namespace vn::app {
namespace {

using presentation::Bit;
using presentation::Capability;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMaxCommandTimeoutMs = 10000;
constexpr std::size_t kMaxCommandBytes = 32760;
// A stopped run gives its command up within this.
constexpr std::chrono::milliseconds kStopPoll{50};
constexpr std::size_t kLateLineMaxUnits = 1023;
constexpr std::chrono::seconds kLateLineInterval{1};

std::string Text(base::StringId id) { return base::Utf16ToUtf8(base::LoadLocalizedString(id, 1024)); }

PluginCommandResult Failed(base::StringId id) { return {false, {}, Text(id)}; }

void SendCommand(IPluginChannel& channel, const PendingPluginCommand& command) {
    channel.Send(Bit(Capability::Commands),
                 PluginMessageWriter(presentation::PresentationMessageType::Command)
                     .U32(command.sequence)
                     .Bytes({reinterpret_cast<const std::uint8_t*>(command.message.data()), command.message.size()})
                     .Finish());
}

// The plugin's text in a System line: its control characters could forge log lines.
std::u16string Shown(std::u16string text) {
    for (char16_t& unit : text)
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) unit = u'\xFFFD';
    return text;
}

std::u16string LateReplyLine(const std::u16string& displayName, std::string_view replyUtf8) {
    const std::u16string name = Shown(displayName);
    const std::u16string reply = Shown(base::Utf8ToUtf16(replyUtf8));
    std::optional<std::u16string> line =
        base::FormatPrintfText(base::LoadLocalizedString(base::StringId::PluginLateCommandReply, 1024), {name, reply});
    // A translation that does not take two texts falls back to the English line.
    if (!line) line = base::FormatPrintfText(base::EnglishText(base::StringId::PluginLateCommandReply), {name, reply});
    if (!line) return {};
    if (line->size() > kLateLineMaxUnits) line->resize(kLateLineMaxUnits);
    return *line;
}

}  // namespace

PluginCommandResult PluginProcessSupervisor::SendPluginCommand(std::u16string_view displayName, std::string_view messageUtf8,
                                                               std::int32_t timeoutMs, std::stop_token stop) {
    if (static_cast<std::uint32_t>(timeoutMs) > kMaxCommandTimeoutMs) return Failed(base::StringId::PluginMessageTimeoutOutOfRange);
    if (messageUtf8.size() > kMaxCommandBytes) return Failed(base::StringId::PluginCommandTooLong);

    // The first connected plugin of that name that accepts commands, found without the list mutex (a
    // launch may hold it for seconds).
    std::shared_ptr<ManagedPlugin> plugin;
    {
        const std::shared_ptr<const PluginList> table = SenderTable();
        for (const std::shared_ptr<ManagedPlugin>& candidate : *table) {
            if (candidate->registration.display_name != displayName) continue;
            if (candidate->channel->NegotiatedVersion() != 0 &&
                (candidate->channel->AcceptedCapabilities() & Bit(Capability::Commands)) != 0) {
                plugin = candidate;
                break;
            }
        }
    }
    if (!plugin) {
        // Which refusal: a plugin of that name that only draws and is not the renderer never runs.
        bool drawingOnly = false;
        {
            std::lock_guard lock(listMutex_);
            const PresentationDemand demand = ReadPresentationDemand(*host_.CurrentSettings());
            for (const std::shared_ptr<ManagedPlugin>& candidate : plugins_)
                if (candidate->registration.display_name == displayName && IsEligible(*candidate) &&
                    !candidate->connected.load() && !Wants(*candidate, demand))
                    drawingOnly = true;
        }
        return Failed(drawingOnly ? base::StringId::PluginCommandPresenterOnly : base::StringId::PluginCommandNoTarget);
    }

    const std::int32_t configuredLimit = host_.CurrentSettings()->general.max_plugin_command_queue_size;
    const auto queueLimit = static_cast<std::size_t>(std::max<std::int32_t>(configuredLimit, 0));
    auto command = std::make_shared<PendingPluginCommand>();
    command->message = std::string(messageUtf8);
    ManagedPlugin::CommandState& commands = plugin->commands;
    std::unique_lock lock(commands.mutex);
    if (commands.inFlight) {
        if (commands.queue.size() >= queueLimit) return Failed(base::StringId::PluginCommandQueueFull);
        commands.queue.push_back(command);
    } else {
        command->sequence = ++commands.sequence;
        commands.inFlight = command;
        SendCommand(*plugin->channel, *command);
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The deadline is tested before every wait: a time-out of 0 never sleeps.
    while (!command->done && !stop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) break;
        command->answered.wait_until(lock, std::min(deadline, now + kStopPoll));
    }
    if (!command->done) {
        // Given up: a queued command is never sent; the one in flight makes room for the next.
        const auto queued = std::find(commands.queue.begin(), commands.queue.end(), command);
        if (queued != commands.queue.end()) {
            commands.queue.erase(queued);
        } else if (commands.inFlight == command) {
            command->done = true;
            commands.inFlight.reset();
            SendNextCommandLocked(*plugin);
        }
    }
    return {true, command->reply, {}};
}

void PluginProcessSupervisor::SendNextCommandLocked(ManagedPlugin& plugin) {
    ManagedPlugin::CommandState& commands = plugin.commands;
    if (commands.queue.empty()) return;
    std::shared_ptr<PendingPluginCommand> next = std::move(commands.queue.front());
    commands.queue.pop_front();
    next->sequence = ++commands.sequence;
    commands.inFlight = next;
    SendCommand(*plugin.channel, *next);
}

void PluginProcessSupervisor::OnCommandReply(ManagedPlugin& plugin, std::span<const std::uint8_t> payload) {
    if (payload.size() < 4) return;
    const std::uint32_t sequence = ReadU32(payload, 0);
    const std::string_view reply(reinterpret_cast<const char*>(payload.data()) + 4, payload.size() - 4);
    {
        ManagedPlugin::CommandState& commands = plugin.commands;
        std::lock_guard lock(commands.mutex);
        const std::shared_ptr<PendingPluginCommand>& command = commands.inFlight;
        if (command && command->sequence == sequence && !command->done) {
            command->reply = std::string(reply);
            command->done = true;
            command->answered.notify_all();
            commands.inFlight.reset();
            SendNextCommandLocked(plugin);
            return;
        }
    }
    // Late: told once a second at most, so a plugin flooding replies cannot fill the log.
    const std::int64_t now = Clock::now().time_since_epoch().count();
    const std::int64_t interval = std::chrono::duration_cast<Clock::duration>(kLateLineInterval).count();
    std::int64_t last = plugin.lastLateReplyLineAt.load();
    if (last != 0 && now - last < interval) return;
    if (!plugin.lastLateReplyLineAt.compare_exchange_strong(last, now)) return;
    if (const std::u16string line = LateReplyLine(plugin.registration.display_name, reply); !line.empty())
        base::PrintSystemLine(line);
}

void PluginProcessSupervisor::ReleaseCommands(ManagedPlugin& plugin) {
    ManagedPlugin::CommandState& commands = plugin.commands;
    std::lock_guard lock(commands.mutex);
    auto release = [](const std::shared_ptr<PendingPluginCommand>& command) {
        command->done = true;
        command->answered.notify_all();
    };
    if (commands.inFlight) release(commands.inFlight);
    for (const std::shared_ptr<PendingPluginCommand>& command : commands.queue) release(command);
    commands.inFlight.reset();
    commands.queue.clear();
}

}  // namespace vn::app
