/*
 * Carries builtin calls and engine scripts from a script's thread to the plugin and turns what
 * comes back into a BuiltinResult. A call is checked, entered in the table under a fresh id, sent
 * and then waited for; the handlers find it by that id, fill the shared PendingCall and wake the
 * waiter. Whichever side ends a call takes it off the table under the mutex, and from then on the
 * waiting thread has its state to itself. Before a builtin can be called, its catalogue is fetched
 * in pages, installed and searched by name, and the generation and index found there are what
 * Invoke expects. A disconnect voids the catalogue, ends the waiting calls and makes a running
 * page fetch give up.
 */
#include "Plugins/Extension/PluginExtensionSession.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"

namespace vn::app::extension {
namespace {

using base::StringId;
using scripting::BuiltinResult;
using scripting::TypeCode;
using scripting::Value;
using SteadyClock = std::chrono::steady_clock;

// Besides being woken, a waiting call looks at its stop token and deadline this often.
constexpr std::chrono::milliseconds kPollInterval{50};
// A call-back window lasts one second: a count older than this starts a new window.
constexpr std::chrono::nanoseconds kCallbackWindow{999'999'999};

BuiltinResult Failed(StringId id) {
    BuiltinResult result;
    result.Fail(id);
    return result;
}

// The text a call-back is refused with, in the user-interface language.
std::string RefusalText(StringId id) {
    const std::u16string_view english = base::EnglishText(id);
    return base::Utf16ToUtf8(base::LoadLocalizedString(
        static_cast<unsigned>(id), english.empty() ? std::u16string_view(u"the engine did not run the call-back") : english));
}

// Serves both call-backs whose script did not run and those whose value could not be encoded, so
// the plugin gets an answer under its own call-back id either way.
std::vector<std::uint8_t> Refusal(std::uint32_t callbackId, StringId id) {
    return BuildCallbackAnswerError(callbackId, RefusalText(id));
}

}  // namespace

PluginExtensionSession::PluginExtensionSession() : PluginExtensionSession([] { return SteadyClock::now(); }) {}

// The clock must hold a callable: it is called without a test, and an empty std::function would
// throw in the middle of a call.
PluginExtensionSession::PluginExtensionSession(Clock clock) : clock_(std::move(clock)) {}

// Does the checks and the table entry under one lock, then encodes, sends and waits without it.
// The steps are ordered so that a stale reference is reported before bad arguments, and bad
// arguments before the in-flight limit.
BuiltinResult PluginExtensionSession::Invoke(std::uint32_t catalogueGeneration, std::uint16_t builtinIndex,
                                             std::span<const Value> arguments, std::stop_token stop,
                                             std::chrono::milliseconds timeout, std::uint32_t inFlightLimit,
                                             const Sender& sender, const CallbackRunner& callbackRunner) {
    // Shared because the reader thread may erase the table entry while this thread still reads the
    // result; the waiter's own pointer keeps the call alive.
    auto call = std::make_shared<PendingCall>();
    std::vector<Value> checked;
    TypeCode returnType = TypeCode::Any;
    std::uint32_t callId = 0;
    {
        std::lock_guard lock(mutex_);
        // The index means something only within the generation it was resolved in. After a
        // reinstall, index 3 may be another builtin, so a reference from generation 1 is refused
        // once generation 2 is installed.
        if (!catalogueInstalled_ || catalogueGeneration != catalogueGeneration_ || builtinIndex >= builtins_.size())
            return Failed(StringId::PluginNoLongerAvailable);
        // Refers into builtins_, which an install or a disconnect replaces, so it must not be used
        // after the lock is released.
        const PluginBuiltinSpec& spec = builtins_[builtinIndex];
        // A script writes 3 where the plugin declared a Real: the plugin receives 3.0, as a builtin of
        // the program's own would.
        checked.assign(arguments.begin(), arguments.end());
        // Stops at the shorter of the two lists; arguments beyond the declared parameters stay as
        // they are for the checks below.
        for (std::size_t i = 0; i < checked.size() && i < spec.parameterTypes.size(); ++i) {
            if (spec.parameterTypes[i] == TypeCode::Real && checked[i].IsInteger())
                checked[i] = Value::Real(static_cast<double>(checked[i].AsInteger()));
        }
        BuiltinResult refused;
        if (checked.size() < spec.minimumArguments) {
            scripting::FailArgumentCount(refused, spec.minimumArguments, static_cast<int>(checked.size()));
            return refused;
        }
        if (!scripting::CheckArgumentTypes(checked, spec.parameterTypes, refused)) return refused;
        // Counts builtin calls and engine runs together, as both sit in this table. With a limit
        // of 4, a call that finds 3 waiting is entered and one that finds 4 is refused.
        if (pendingCalls_.size() >= inFlightLimit) return Failed(StringId::PluginCallsInFlightLimit);
        // Copied out because the result is checked after the wait, when the catalogue may already
        // be a different one.
        returnType = spec.returnType;
        callId = TakeNextIdLocked();
        // Set before the call enters the table, since OnCallbackRequest decides by this flag and
        // has no access to the runner itself.
        call->callbacksAllowed = static_cast<bool>(callbackRunner);
        // Entered before anything is sent: an answer that came before the entry existed would be
        // dropped as unknown, and the call would wait for nothing.
        pendingCalls_.emplace(callId, call);
    }

    std::vector<WireValue> wire;
    wire.reserve(checked.size());
    for (const Value& argument : checked) wire.push_back(ToWireValue(argument));
    std::vector<std::uint8_t> message = BuildBuiltinCall(callId, builtinIndex, wire);
    // An empty message means the call could not be encoded. The entry has to go, or it would keep
    // counting against the in-flight limit.
    if (message.empty()) {
        std::lock_guard lock(mutex_);
        ForgetLocked(callId, call);
        return Failed(StringId::PluginArgumentsTooLarge);
    }
    // Lines a plugin prints during a builtin call have nowhere to go.
    BuiltinResult result = WaitForCallResult(callId, call, std::move(message), stop, timeout, sender, callbackRunner, {});
    // Arguments are widened from integer to real, but results are not: an integer returned by a
    // builtin declared Real fails here. A failed result passes through with its own error text.
    if (result.ok && returnType != TypeCode::Any && result.value.Type() != returnType)
        return Failed(StringId::PluginResultWrongType);
    return result;
}

// Follows the same path as Invoke but has no declared parameters or return type to check, so the
// wait's result is returned unchanged.
BuiltinResult PluginExtensionSession::RunEngineScript(const EngineRunContext& context, std::string_view scriptUtf8,
                                                      std::stop_token stop, std::chrono::milliseconds timeout,
                                                      std::uint32_t inFlightLimit, const Sender& sender,
                                                      const CallbackRunner& callbackRunner,
                                                      const OutputLineHandler& outputLineHandler) {
    auto call = std::make_shared<PendingCall>();
    std::uint32_t callId = 0;
    {
        std::lock_guard lock(mutex_);
        // An empty engine key stands for a plugin without an engine, so an installed catalogue
        // alone is not enough to run a script.
        if (!catalogueInstalled_ || engineKey_.empty()) return Failed(StringId::PluginNoLongerAvailable);
        if (pendingCalls_.size() >= inFlightLimit) return Failed(StringId::PluginCallsInFlightLimit);
        callId = TakeNextIdLocked();
        call->callbacksAllowed = static_cast<bool>(callbackRunner);
        pendingCalls_.emplace(callId, call);
    }
    std::vector<std::uint8_t> message = BuildEngineRun(callId, context, scriptUtf8);
    if (message.empty()) {
        std::lock_guard lock(mutex_);
        ForgetLocked(callId, call);
        return Failed(StringId::PluginEngineRequestTooLarge);
    }
    return WaitForCallResult(callId, call, std::move(message), stop, timeout, sender, callbackRunner, outputLineHandler);
}

// Expects the call to be in the table already and the mutex to be free. The loop handles one thing
// per pass, in this order: finished, stopped, out of time, a delivery, a wait. What is left over
// is settled after the loop.
BuiltinResult PluginExtensionSession::WaitForCallResult(std::uint32_t callId, const std::shared_ptr<PendingCall>& call,
                                                        std::vector<std::uint8_t> message, const std::stop_token& stop,
                                                        std::chrono::milliseconds timeout, const Sender& sender,
                                                        const CallbackRunner& callbackRunner,
                                                        const OutputLineHandler& outputLineHandler) {
    // A message that was not queued gets no answer, so the call is withdrawn at once instead of
    // waiting for its time-out.
    if (!sender(std::move(message))) {
        std::lock_guard lock(mutex_);
        ForgetLocked(callId, call);
        return Failed(StringId::PluginCallDisconnected);
    }
    std::optional<SteadyClock::time_point> deadline;
    // Time starts to count once the message is queued. Without a deadline, the call ends by its
    // result, a stop, the call-back limit or a disconnect.
    if (timeout.count() > 0) deadline = clock_() + timeout;

    // Set when this side ends the call, and left empty for a result or a disconnect. It later
    // decides whether the plugin is sent a cancel.
    std::optional<StringId> endCode;
    std::deque<CallDelivery> remaining;
    {
        std::unique_lock lock(mutex_);
        // Tested ahead of the stop and the deadline, so a result that is already in is returned
        // even if the time ran out meanwhile. The shared condition variable also wakes this thread
        // for other calls, which is why each wake-up goes through the tests again.
        while (!call->done) {
            if (stop.stop_requested()) {
                ForgetLocked(callId, call);
                endCode = StringId::PluginCallStopped;
                break;
            }
            // Tested on every pass, not only when nothing waits: a plugin that streams lines faster
            // than they are taken must not keep the call past its time.
            const SteadyClock::time_point now = clock_();
            if (deadline && now >= *deadline) {
                ForgetLocked(callId, call);
                endCode = StringId::PluginCallTimedOut;
                break;
            }
            if (!call->deliveries.empty()) {
                // Moved out before unlocking, because the reader thread may append to the deque as
                // soon as the mutex is free. The count drops here too, so a call-back that is
                // running no longer counts as waiting.
                CallDelivery delivery = std::move(call->deliveries.front());
                call->deliveries.pop_front();
                if (delivery.kind == CallDelivery::Kind::TextLine)
                    --call->queuedTextCount;
                else
                    --call->queuedCallbackCount;
                lock.unlock();
                if (delivery.kind == CallDelivery::Kind::TextLine) {
                    if (outputLineHandler) outputLineHandler(std::move(delivery.text));
                } else {
                    // The call-back's own time is not the call's: its run moves the deadline.
                    const SteadyClock::time_point started = clock_();
                    RunCallback(delivery.callbackId, std::move(delivery.text), sender, callbackRunner);
                    // With a 5 s time-out and a call-back that runs from second 2 to second 4, the
                    // deadline moves from second 5 to second 7, leaving the 3 s that were left
                    // before. Time spent in the output line handler is not given back.
                    if (deadline) *deadline += clock_() - started;
                }
                // The call may have finished or been stopped while the mutex was free, so the pass
                // starts over instead of going on to wait.
                lock.lock();
                continue;
            }
            // Both limits were tested just now, so a wait never starts past the deadline: timed waits
            // overshoot on some systems, and an expired deadline must end the call without one.
            SteadyClock::duration wait = kPollInterval;
            if (deadline) wait = std::min(wait, *deadline - now);
            changed_.wait_for(lock, wait);
        }
        // The call is off the table by now, whichever way the loop ended, so no handler can add to
        // the queue after this swap.
        remaining.swap(call->deliveries);
        call->queuedTextCount = 0;
        call->queuedCallbackCount = 0;
        // Set by OnCallbackRequest when the call-back limit ended the call. It becomes an end code
        // so that the plugin is sent a cancel, as after a time-out.
        if (!endCode && call->errorStringId != 0) endCode = static_cast<StringId>(call->errorStringId);
    }

    // Lines received before the end still reach the handler, in order. Call-backs still queued are
    // not run, since their call is over, but each is answered so that the plugin is not left
    // waiting for it.
    for (CallDelivery& delivery : remaining) {
        if (delivery.kind == CallDelivery::Kind::TextLine) {
            if (outputLineHandler) outputLineHandler(std::move(delivery.text));
        } else {
            sender(Refusal(delivery.callbackId, endCode.value_or(StringId::CallbackCallNotWaiting)));
        }
    }
    if (endCode) {
        sender(BuildCallCancel(callId));
        return Failed(*endCode);
    }
    // Must come before the result is looked at: a disconnected call has received none, and its
    // default fields would be read as the plugin's answer. The mutex is not needed here because
    // the handlers reach a call through the table alone.
    if (call->disconnected) return Failed(StringId::PluginCallDisconnected);
    if (call->result.ok) {
        BuiltinResult result;
        result.value = FromWireValue(call->result.value);
        return result;
    }
    // The plugin's own text is passed on when there is one; an error without text falls through to
    // the general message.
    if (!call->result.error.empty()) {
        BuiltinResult result;
        result.FailWithText(std::move(call->result.error));
        return result;
    }
    return Failed(StringId::PluginReportedError);
}

// Runs with the mutex released, so the script may itself call a plugin builtin through this
// session. It returns after one answer has been handed to the sender.
void PluginExtensionSession::RunCallback(std::uint32_t callbackId, std::string script, const Sender& sender,
                                         const CallbackRunner& callbackRunner) {
    if (!callbackRunner) {  // not queued without one; kept safe all the same
        sender(Refusal(callbackId, StringId::CallbackNotAllowed));
        return;
    }
    CallbackOutcome outcome = callbackRunner(std::move(script));
    std::vector<std::uint8_t> answer;
    if (outcome.ok) {
        answer = BuildCallbackAnswerValue(callbackId, ToWireValue(outcome.value));
        // The answer comes back empty when the value does not fit in a message. Sending an error
        // in its place keeps the plugin from waiting for an answer that would not come.
        if (answer.empty()) answer = Refusal(callbackId, StringId::CallbackResultTooLarge);
    } else {
        answer = BuildCallbackAnswerError(callbackId, outcome.errorUtf8);
    }
    sender(std::move(answer));
}

void PluginExtensionSession::OnCallResult(std::span<const std::uint8_t> payload) {
    std::optional<CallResultMessage> decoded = DecodeCallResult(payload);
    if (!decoded) return;
    {
        std::lock_guard lock(mutex_);
        const auto found = pendingCalls_.find(decoded->callId);
        if (found == pendingCalls_.end()) return;  // late, or never asked for
        PendingCall& call = *found->second;
        call.result = std::move(*decoded);
        call.done = true;
        // Filling the result, marking the call done and removing it happen under one lock, so a
        // second result for the same id finds nothing to overwrite. The reference above may dangle
        // after this line.
        pendingCalls_.erase(found);
    }
    // Calls and page fetches wait on the same condition variable, so waking a single thread could
    // pick one this result is not for.
    changed_.notify_all();
}

void PluginExtensionSession::OnCallText(std::span<const std::uint8_t> payload) {
    std::optional<CallTextMessage> decoded = DecodeCallText(payload);
    if (!decoded) return;
    {
        std::lock_guard lock(mutex_);
        const auto found = pendingCalls_.find(decoded->callId);
        if (found == pendingCalls_.end()) return;
        PendingCall& call = *found->second;
        // A line that finds 1000 waiting is dropped and the call goes on. Once the waiting thread
        // takes a line, there is room again.
        if (call.queuedTextCount >= kMaxQueuedTextLines) return;
        call.deliveries.push_back({CallDelivery::Kind::TextLine, decoded->callId, 0, std::move(decoded->line)});
        ++call.queuedTextCount;
    }
    changed_.notify_all();
}

// Either queues the script for the call's thread or settles on a refusal. The reader thread does
// not run the script itself, as that would hold up the results and lines behind it.
void PluginExtensionSession::OnCallbackRequest(std::span<const std::uint8_t> payload, const Sender& sender) {
    std::optional<CallbackRequestMessage> request = DecodeCallbackRequest(payload);
    if (!request) return;
    std::optional<StringId> refusal;
    {
        std::lock_guard lock(mutex_);
        const auto found = pendingCalls_.find(request->callId);
        if (found == pendingCalls_.end()) {
            refusal = StringId::CallbackCallNotWaiting;
        } else if (!found->second->callbacksAllowed) {
            refusal = StringId::CallbackNotAllowed;
        } else {
            PendingCall& call = *found->second;
            const SteadyClock::time_point now = clock_();
            // The window is fixed and opens with the call's first call-back. One that comes
            // exactly 1,000,000,000 ns after the start opens a new window, while one at
            // 999,999,999 ns still counts in the old.
            if (call.callbacksInWindow == 0 || now - call.callbackWindowStart > kCallbackWindow) {
                call.callbackWindowStart = now;
                call.callbacksInWindow = 0;
            }
            ++call.callbacksInWindow;
            // Besides the rate, the number waiting is capped: while one call-back runs long, a plugin
            // that keeps within the rate would otherwise queue without end.
            if (call.callbacksInWindow > kMaxCallbacksPerSecond || call.queuedCallbackCount >= kMaxWaitingCallbacks) {
                call.errorStringId = static_cast<unsigned>(StringId::CallbackRateLimitExceeded);
                // The waiting thread leaves its loop on this flag, finds the error id and refuses
                // the call-backs still queued with the same text. The request that went over the
                // limit is refused below.
                call.done = true;
                pendingCalls_.erase(found);
                refusal = StringId::CallbackRateLimitExceeded;
            } else {
                call.deliveries.push_back(
                    {CallDelivery::Kind::Callback, request->callId, request->callbackId, std::move(request->script)});
                ++call.queuedCallbackCount;
            }
        }
    }
    changed_.notify_all();
    if (refusal) sender(Refusal(request->callbackId, *refusal));
}

void PluginExtensionSession::Disconnect() {
    {
        std::lock_guard lock(mutex_);
        catalogueInstalled_ = false;
        prefix_.clear();
        engineKey_.clear();
        builtins_.clear();
        // Makes a page fetch that is waiting under the old number give up. The catalogue
        // generation is left as it is, so the next install gets a new number and older references
        // stay invalid.
        ++connectionGeneration_;
        // Marked before the table is cleared, as the waiting threads see the end through their own
        // pointers. Both flags are needed: done ends the loop, and disconnected tells it apart
        // from a result.
        for (auto& [id, call] : pendingCalls_) {
            call->done = true;
            call->disconnected = true;
        }
        pendingCalls_.clear();
    }
    changed_.notify_all();
}

std::optional<PluginCatalogPage> PluginExtensionSession::FetchCatalogPage(bool documentation,
                                                                          std::string_view languageUtf8,
                                                                          std::uint16_t first,
                                                                          std::uint32_t connectionGeneration,
                                                                          SteadyClock::time_point deadline,
                                                                          const Sender& sender) {
    // Held until this function returns, so the page state below belongs to one fetch at a time.
    const FetchTurns::Turn turn(fetchTurns_, deadline);
    if (!turn.Acquired()) return std::nullopt;
    return FetchPageHeld(documentation, languageUtf8, first, connectionGeneration, deadline, sender);
}

std::optional<PluginCatalogPage> PluginExtensionSession::FetchPageHeld(bool documentation, std::string_view languageUtf8,
                                                                       std::uint16_t first,
                                                                       std::uint32_t connectionGeneration,
                                                                       SteadyClock::time_point deadline,
                                                                       const Sender& sender) {
    std::uint32_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        sequence = TakeNextIdLocked();
        // The awaited sequence is set and an old page cleared before the request goes out;
        // otherwise a quick reply would be dropped as not awaited.
        awaitedSequence_ = sequence;
        receivedPage_.reset();
    }

    // The sender only queues, so it is called without the state mutex: the reader thread may need it.
    const bool sent = sender && sender(BuildExtensionCatalogRequest(sequence, documentation, first, languageUtf8));

    std::optional<PluginCatalogPage> page;
    {
        std::unique_lock lock(mutex_);
        while (sent) {
            // Looked at before the generation and the deadline, so a page that has arrived is used
            // even if either has changed since.
            if (receivedPage_) {
                page = std::move(receivedPage_);
                break;
            }
            // The caller's number is compared, not one read here, so a disconnect that came before
            // this fetch began ends it as well.
            if (connectionGeneration_ != connectionGeneration) break;
            // Checked before every wait: a timed wait may return late, and an expired deadline must not
            // wait at all.
            if (SteadyClock::now() >= deadline) break;
            changed_.wait_until(lock, deadline);
        }
        receivedPage_.reset();
        // Back to 0, so that a reply coming after the fetch gave up is dropped by OnCatalogPage.
        awaitedSequence_ = 0;
    }
    if (!page || page->documented != documentation || page->first != first) return std::nullopt;
    return page;
}

// Takes the turn once for the whole catalogue and therefore uses FetchPageHeld: FetchCatalogPage
// would ask for a turn this thread already holds. The deadline covers the pages together, not each
// one.
PluginExtensionCatalog PluginExtensionSession::FetchWholeCatalog(bool documentation, std::string_view languageUtf8,
                                                                 SteadyClock::time_point deadline,
                                                                 const Sender& sender) {
    PluginExtensionCatalog catalog;
    const FetchTurns::Turn turn(fetchTurns_, deadline);
    if (!turn.Acquired()) return catalog;
    // Read once and used for each page, so a plugin that stops and starts again between two pages
    // cannot supply the rest.
    const std::uint32_t generation = ConnectionGeneration();

    std::optional<PluginCatalogPage> page = FetchPageHeld(documentation, languageUtf8, 0, generation, deadline, sender);
    if (!page) return catalog;
    const std::uint16_t total = page->total;
    std::string prefix = std::move(page->prefix);
    std::string engineKey = std::move(page->engineKey);
    std::vector<PluginBuiltinCatalogEntry> entries = std::move(page->entries);
    // Each accepted page starts where the last ended and stays inside the total, so this ends after at
    // most `total` pages; a page with no entries would ask for the same index again, so it ends the fetch.
    bool stalled = entries.empty();
    while (!stalled && entries.size() < total) {
        // The cast loses nothing, as the size is below a 16-bit total. With a total of 45 and
        // pages of 20, the requests start at 0, 20 and 40.
        const auto next = static_cast<std::uint16_t>(entries.size());
        page = FetchPageHeld(documentation, languageUtf8, next, generation, deadline, sender);
        // Pages of one catalogue describe one catalogue: a plugin that changes its mind midway is not
        // pieced together from two.
        if (!page || page->total != total || page->prefix != prefix || page->engineKey != engineKey) return catalog;
        stalled = page->entries.empty();
        for (PluginBuiltinCatalogEntry& entry : page->entries) entries.push_back(std::move(entry));
    }
    // Catches a fetch that stalled, say at 20 of 45 entries. The catalogue is filled below this
    // point, so the early returns hand back an empty, incomplete one.
    if (entries.size() != total) return catalog;
    catalog.complete = true;
    catalog.prefix = std::move(prefix);
    catalog.engineKey = std::move(engineKey);
    catalog.entries = std::move(entries);
    return catalog;
}

void PluginExtensionSession::OnCatalogPage(std::span<const std::uint8_t> payload) {
    std::optional<PluginCatalogPage> page = DecodeExtensionCatalogPage(payload);
    if (!page) return;
    {
        std::lock_guard lock(mutex_);
        // The test for 0 is needed because that is the idle value: a page that carried sequence 0
        // would otherwise match while no fetch is waiting.
        if (awaitedSequence_ == 0 || page->sequence != awaitedSequence_) return;  // late, repeated or foreign
        receivedPage_ = std::move(page);
    }
    changed_.notify_all();
}

std::uint32_t PluginExtensionSession::InstallCatalog(std::string prefixUtf8,
                                                     const std::vector<PluginBuiltinCatalogEntry>& entries,
                                                     std::string engineKeyUtf8) {
    // Calls need only the counts and types; the texts are fetched again when the documentation is shown.
    std::vector<PluginBuiltinSpec> builtins;
    builtins.reserve(entries.size());
    for (const PluginBuiltinCatalogEntry& entry : entries) {
        PluginBuiltinSpec spec;
        spec.name = entry.name;
        spec.minimumArguments = entry.minimumArguments;
        spec.maximumArguments = entry.maximumArguments;
        // The page decoder admits only the declared codes 0..5, which are the script type codes.
        spec.parameterTypes.reserve(entry.parameterTypes.size());
        for (const std::uint8_t type : entry.parameterTypes) spec.parameterTypes.push_back(static_cast<TypeCode>(type));
        spec.returnType = static_cast<TypeCode>(entry.returnType);
        builtins.push_back(std::move(spec));
    }
    return InstallBuiltins(std::move(prefixUtf8), std::move(engineKeyUtf8), std::move(builtins));
}

// Replaces names, key and builtins and raises the generation under one lock, so no call can pair
// the new list with the old number. The first install returns 1, which a default InstalledBuiltin
// with generation 0 does not match. Calls already waiting are left alone.
std::uint32_t PluginExtensionSession::InstallBuiltins(std::string prefixUtf8, std::string engineKeyUtf8,
                                                      std::vector<PluginBuiltinSpec> builtins) {
    std::lock_guard lock(mutex_);
    prefix_ = std::move(prefixUtf8);
    engineKey_ = std::move(engineKeyUtf8);
    builtins_ = std::move(builtins);
    catalogueInstalled_ = true;
    return ++catalogueGeneration_;
}

// Compares the full name byte for byte, and the first match wins if a name is listed twice. The
// output is written only for Listed; otherwise it keeps what the caller had in it.
BuiltinSearch PluginExtensionSession::FindBuiltin(std::string_view nameUtf8, InstalledBuiltin& found) const {
    std::lock_guard lock(mutex_);
    if (!catalogueInstalled_) return BuiltinSearch::NoCatalogue;
    for (std::size_t index = 0; index < builtins_.size(); ++index) {
        const PluginBuiltinSpec& builtin = builtins_[index];
        if (builtin.name != nameUtf8) continue;
        // Generation and index are read under the same lock, so they belong together. Invoke
        // checks both again, as the catalogue may change between the search and the call.
        found = {catalogueGeneration_, static_cast<std::uint16_t>(index), builtin.minimumArguments, builtin.maximumArguments};
        return BuiltinSearch::Listed;
    }
    return BuiltinSearch::NotListed;
}

bool PluginExtensionSession::CatalogueInstalled() const {
    std::lock_guard lock(mutex_);
    return catalogueInstalled_;
}

std::uint32_t PluginExtensionSession::CatalogueGeneration() const {
    std::lock_guard lock(mutex_);
    return catalogueGeneration_;
}

// Read this before asking for a page and pass it to FetchCatalogPage: a disconnect in between then
// ends the fetch instead of going unnoticed.
std::uint32_t PluginExtensionSession::ConnectionGeneration() const {
    std::lock_guard lock(mutex_);
    return connectionGeneration_;
}

std::string PluginExtensionSession::Prefix() const {
    std::lock_guard lock(mutex_);
    return prefix_;
}

// Empty both when no catalogue is installed and when the installed one came without an engine key;
// RunEngineScript refuses in either case.
std::string PluginExtensionSession::EngineKey() const {
    std::lock_guard lock(mutex_);
    return engineKey_;
}

std::vector<PluginBuiltinSpec> PluginExtensionSession::Builtins() const {
    std::lock_guard lock(mutex_);
    return builtins_;
}

// A call leaves the count when its result arrives, even though its thread may still be handing out
// the last lines.
std::size_t PluginExtensionSession::PendingCallCount() const {
    std::lock_guard lock(mutex_);
    return pendingCalls_.size();
}

// The caller holds the mutex, since both the counter and the table are read. If the call with id 7
// is still waiting after a wrap, 6 is followed by 8.
std::uint32_t PluginExtensionSession::TakeNextIdLocked() noexcept {
    // After 0xFFFFFFFF comes 1. An id still waiting in the table (possible only after a wrap) is
    // passed over, so a late result can never complete the wrong call.
    do {
        ++idCounter_;
        if (idCounter_ == 0) ++idCounter_;
    } while (pendingCalls_.contains(idCounter_));
    return idCounter_;
}

// Does nothing if the reader thread or a disconnect has already removed the call. Comparing the
// pointer as well as the id keeps it from removing another call that was given the same id after a
// wrap.
void PluginExtensionSession::ForgetLocked(std::uint32_t callId, const std::shared_ptr<PendingCall>& call) {
    const auto found = pendingCalls_.find(callId);
    if (found != pendingCalls_.end() && found->second == call) pendingCalls_.erase(found);
}

}  // namespace vn::app::extension
