#pragma once
// The host side of a plugin's script extension: the installed catalogue that calls are checked
// against, the table of calls waiting for their results, and the wait itself, which runs on the calling
// script's thread and meanwhile hands out the plugin's output lines and runs its call-backs.
//
// Thread: Invoke and RunEngineScript on any number of script threads at once, each blocking only its
// own; the On* handlers on the plugin channel's reader thread; Disconnect on the thread that stops the
// plugin. One mutex guards the state and one condition variable, notified to all, wakes the waiters.
// The mutex is never held while a message is sent, a line is handed out or a call-back runs.
//
// The catalogue is fetched through the same session: a page fetch awaits exactly one request sequence,
// drawn from the counter the calls use, and drops pages that arrive late, twice or for another request;
// it ends early when the plugin is disconnected. Fetches run on the thread that needs the catalogue and
// OnCatalogPage on the reader thread. The fetch turn keeps two fetches from mixing their pages and is
// taken before the state mutex, never while holding it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Plugins/Extension/ExtensionWire.h"
#include "Plugins/Extension/FetchTurn.h"
#include "Plugins/Extension/PluginCatalogPages.h"
#include "Scripting/BuiltinResult.h"
#include "Scripting/Value.h"

namespace vn::app::extension {

// One builtin of the installed catalogue; its index is its position there.
struct PluginBuiltinSpec {
    std::string name;  // UTF-8, the full name with the prefix
    std::uint16_t minimumArguments = 0;
    std::uint16_t maximumArguments = 0;
    std::vector<scripting::TypeCode> parameterTypes;  // one per parameter up to the maximum
    scripting::TypeCode returnType = scripting::TypeCode::Any;

    bool operator==(const PluginBuiltinSpec&) const = default;
};

// The result of a whole catalogue fetch; prefix, engine key and entries are only filled when it is
// complete.
struct PluginExtensionCatalog {
    bool complete = false;
    std::string prefix;
    std::string engineKey;
    std::vector<PluginBuiltinCatalogEntry> entries;
};

// What a call-back script gave: a value, or the runner's own error text.
struct CallbackOutcome {
    bool ok = false;
    scripting::Value value;
    std::string errorUtf8;
};

// Something the plugin sent in the middle of a call, waiting for the call's thread.
struct CallDelivery {
    enum class Kind : std::uint8_t { Callback = 0, TextLine = 1 };
    Kind kind = Kind::TextLine;
    std::uint32_t callId = 0;
    std::uint32_t callbackId = 0;  // 0 for a text line
    std::string text;              // UTF-8: the call-back's script, or the line
};

// A flooding plugin is held off per call: lines beyond these wait nowhere, and call-backs beyond them
// end the call.
inline constexpr std::uint32_t kMaxQueuedTextLines = 1000;
inline constexpr std::uint32_t kMaxCallbacksPerSecond = 100;
inline constexpr std::uint32_t kMaxWaitingCallbacks = 100;

// Where a builtin stands in the installed catalogue, as a compiled call keeps it.
struct InstalledBuiltin {
    std::uint32_t catalogueGeneration = 0;
    std::uint16_t index = 0;
    std::uint16_t minimumArguments = 0;
    std::uint16_t maximumArguments = 0;
};

enum class BuiltinSearch : std::uint8_t { NoCatalogue, NotListed, Listed };

class PluginExtensionSession {
public:
    // Queues one whole message on the plugin's channel; whether it was queued.
    using Sender = std::function<bool(std::vector<std::uint8_t>)>;
    // Runs a call-back script inside the calling run; empty when the plugin may not call back.
    using CallbackRunner = std::function<CallbackOutcome(std::string scriptUtf8)>;
    // Takes one line of an engine run's output; empty for builtin calls.
    using OutputLineHandler = std::function<void(std::string lineUtf8)>;
    // Deadlines and the call-back windows read this clock; tests move it forward.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // One call waiting for its result, shared by the table and the waiting thread.
    struct PendingCall {
        bool done = false;
        bool disconnected = false;
        unsigned errorStringId = 0;  // 0, or 460 when the plugin's call-backs ended the call
        CallResultMessage result;    // as received
        bool callbacksAllowed = false;
        std::deque<CallDelivery> deliveries;
        std::uint32_t queuedTextCount = 0;
        std::uint32_t queuedCallbackCount = 0;
        std::chrono::steady_clock::time_point callbackWindowStart{};
        std::uint32_t callbacksInWindow = 0;
    };

    PluginExtensionSession();
    explicit PluginExtensionSession(Clock clock);
    PluginExtensionSession(const PluginExtensionSession&) = delete;
    PluginExtensionSession& operator=(const PluginExtensionSession&) = delete;

    // Calls builtin `builtinIndex` of the catalogue of `catalogueGeneration` and waits for its answer.
    // A time-out of 0 or less waits without limit; callers pass an in-flight limit of at least 1. Every
    // failure is ok = false with a localized text.
    scripting::BuiltinResult Invoke(std::uint32_t catalogueGeneration, std::uint16_t builtinIndex,
                                    std::span<const scripting::Value> arguments, std::stop_token stop,
                                    std::chrono::milliseconds timeout, std::uint32_t inFlightLimit,
                                    const Sender& sender, const CallbackRunner& callbackRunner);
    // Runs an action body on the plugin's engine; its output lines go to the handler. The result's
    // type is the plugin's own.
    scripting::BuiltinResult RunEngineScript(const EngineRunContext& context, std::string_view scriptUtf8,
                                             std::stop_token stop, std::chrono::milliseconds timeout,
                                             std::uint32_t inFlightLimit, const Sender& sender,
                                             const CallbackRunner& callbackRunner,
                                             const OutputLineHandler& outputLineHandler);

    // The plugin's messages during a call, each given its payload. Malformed ones are dropped.
    void OnCallResult(std::span<const std::uint8_t> payload);
    void OnCallText(std::span<const std::uint8_t> payload);
    // Refusals are answered at once through the sender, after the mutex is released.
    void OnCallbackRequest(std::span<const std::uint8_t> payload, const Sender& sender);

    // Asks for the catalogue page that starts at `first` and waits for it until `deadline` (on the
    // steady clock itself, as the fetch turn reads it, not on the session's clock). None when the
    // request was not queued, the deadline passed, the connection generation is no longer
    // `connectionGeneration`, another fetch kept its turn until the deadline, or the page's documented
    // flag or first index is not what was asked for.
    std::optional<PluginCatalogPage> FetchCatalogPage(bool documentation, std::string_view languageUtf8,
                                                      std::uint16_t first, std::uint32_t connectionGeneration,
                                                      std::chrono::steady_clock::time_point deadline,
                                                      const Sender& sender);
    // Every page from index 0 until the first page's total is collected. Incomplete, and then empty, when
    // a page is missing, disagrees with the first page's total, prefix or engine key, or holds no entries
    // before the total is reached.
    PluginExtensionCatalog FetchWholeCatalog(bool documentation, std::string_view languageUtf8,
                                             std::chrono::steady_clock::time_point deadline, const Sender& sender);
    // The payload of an ExtensionCatalogReply: kept for the fetch that awaits its sequence, else dropped.
    void OnCatalogPage(std::span<const std::uint8_t> payload);

    // The plugin's process stopped: the catalogue is forgotten and every waiting call fails with 421.
    void Disconnect();

    // Installs a catalogue; the new catalogue generation, which references resolved against an older
    // one no longer match.
    std::uint32_t InstallBuiltins(std::string prefixUtf8, std::string engineKeyUtf8,
                                  std::vector<PluginBuiltinSpec> builtins);

    // Installs a checked catalogue: the entries' documentation is not kept. Returns the new catalogue
    // generation, as InstallBuiltins does.
    std::uint32_t InstallCatalog(std::string prefixUtf8, const std::vector<PluginBuiltinCatalogEntry>& entries,
                                 std::string engineKeyUtf8);

    // The builtin of exactly that name in the installed catalogue.
    BuiltinSearch FindBuiltin(std::string_view nameUtf8, InstalledBuiltin& found) const;

    // Copies taken under the mutex.
    bool CatalogueInstalled() const;
    std::uint32_t CatalogueGeneration() const;
    std::uint32_t ConnectionGeneration() const;
    std::string Prefix() const;
    std::string EngineKey() const;
    std::vector<PluginBuiltinSpec> Builtins() const;
    std::size_t PendingCallCount() const;

private:
    // Sends the message and waits until the call ends: its result, the time-out, a stop, the
    // call-back limit or the plugin's disconnect.
    scripting::BuiltinResult WaitForCallResult(std::uint32_t callId, const std::shared_ptr<PendingCall>& call,
                                               std::vector<std::uint8_t> message, const std::stop_token& stop,
                                               std::chrono::milliseconds timeout, const Sender& sender,
                                               const CallbackRunner& callbackRunner,
                                               const OutputLineHandler& outputLineHandler);
    // Runs one call-back on the waiting thread and sends its answer.
    void RunCallback(std::uint32_t callbackId, std::string script, const Sender& sender,
                     const CallbackRunner& callbackRunner);

    // FetchCatalogPage with the fetch turn already held.
    std::optional<PluginCatalogPage> FetchPageHeld(bool documentation, std::string_view languageUtf8,
                                                   std::uint16_t first, std::uint32_t connectionGeneration,
                                                   std::chrono::steady_clock::time_point deadline,
                                                   const Sender& sender);

    // Calls, engine runs and catalogue page requests draw from one counter; 0 is never an id.
    std::uint32_t TakeNextIdLocked() noexcept;
    // Removes the call from the table when it is still the one entered under its id.
    void ForgetLocked(std::uint32_t callId, const std::shared_ptr<PendingCall>& call);

    const Clock clock_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool catalogueInstalled_ = false;
    std::uint32_t catalogueGeneration_ = 0;
    std::uint32_t connectionGeneration_ = 0;
    std::string prefix_;
    std::string engineKey_;
    std::vector<PluginBuiltinSpec> builtins_;
    std::uint32_t idCounter_ = 0;
    std::unordered_map<std::uint32_t, std::shared_ptr<PendingCall>> pendingCalls_;
    // Page fetch state. A fetch gives up waiting for its turn at its deadline while another one runs.
    FetchTurns fetchTurns_;
    std::uint32_t awaitedSequence_ = 0;  // 0: no page awaited
    std::optional<PluginCatalogPage> receivedPage_;
};

}  // namespace vn::app::extension
