/*
 * Exercises a PluginExtensionSession from both ends: the test thread makes calls and engine runs
 * as the host, while a fake plugin records what is sent and feeds results, call-backs and text
 * back into the session. A call blocks its thread until a result, time-out, stop, limit or
 * disconnect ends it, so cases that must act meanwhile put the call on a second thread. Gates and
 * a manual clock fix the order of events where sleeping would be too loose. The expected messages
 * are built byte by byte, so these cases also pin the wire layout, the numbering of calls and the
 * order of answers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Base/Strings/StringId.h"
#include "Base/Text/Utf.h"
#include "Plugins/Extension/ExtensionWireBytes.h"
#include "Plugins/Extension/PluginExtensionSession.h"

namespace vn::app::extension {
namespace {

using namespace std::chrono_literals;
using base::StringId;
using scripting::BuiltinResult;
using scripting::TypeCode;
using scripting::Value;
using testing::ByteBuilder;
using testing::Bytes;
using testing::MessageU32;

// Message kinds, compared with the byte at index 2 of a framed message. The first two go from host
// to plugin, as do the engine run and the answer to a call-back.
constexpr std::uint8_t kBuiltinCall = 0x3E;
constexpr std::uint8_t kCallCancel = 0x40;
constexpr std::uint8_t kEngineRun = 0x41;
constexpr std::uint8_t kCallbackAnswer = 0x44;

std::string English(StringId id) { return base::Utf16ToUtf8(base::EnglishText(id)); }

// The plugin end of the channel: every message the host sends is recorded and handed, in order, to the
// test's behaviour on a thread of the plugin's own, as a real plugin answers from its process.
class FakePlugin {
public:
    using Behaviour = std::function<void(const Bytes& message)>;

    // The thread may enter Serve before this constructor returns, so the members it uses must
    // already exist. They do, because thread_ is declared after them.
    FakePlugin() : thread_([this](std::stop_token stop) { Serve(stop); }) {}

    // Serve picks up the behaviour message by message, so a new one applies from the next message
    // taken out. A message taken while none is set is used up without an answer, which is how the
    // time-out case gets its silent plugin.
    void Answer(Behaviour behaviour) {
        std::lock_guard lock(mutex_);
        behaviour_ = std::move(behaviour);
    }
    // From here on the sender reports failure and the message is not recorded, so Received and
    // Count don't show it.
    void Refuse() { refusing_ = true; }
    // The returned function holds a pointer to this object, so the plugin must outlive each call
    // or request that was given it.
    PluginExtensionSession::Sender Sender() {
        return [this](Bytes message) { return Accept(std::move(message)); };
    }
    // Returns copies in order of arrival, so the caller can look at them without the lock while
    // more messages come in.
    std::vector<Bytes> Received(std::uint8_t kind) const {
        std::lock_guard lock(mutex_);
        std::vector<Bytes> found;
        for (const Bytes& message : received_)
            if (message[2] == kind) found.push_back(message);
        return found;
    }
    std::size_t Count(std::uint8_t kind) const {
        std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const Bytes& message : received_) count += message[2] == kind ? 1 : 0;
        return count;
    }
    // The first call id of the kind, once that many messages of it have arrived (0 after 5 s without).
    std::uint32_t AwaitCall(std::uint8_t kind, std::size_t count = 1) const {
        // The wait releases the mutex, so Accept can add messages meanwhile. With a count above 1
        // the id returned is still that of the first message of the kind. Zero can stand for
        // failure because the session's call ids start at 1.
        std::unique_lock lock(mutex_);
        const auto enough = [&] {
            std::size_t seen = 0;
            for (const Bytes& message : received_) seen += message[2] == kind ? 1 : 0;
            return seen >= count;
        };
        if (!arrived_.wait_for(lock, 5s, enough)) return 0;
        for (const Bytes& message : received_)
            if (message[2] == kind) return MessageU32(message, 0);
        return 0;
    }

private:
    // Runs on whichever thread sends. The message is recorded before the send returns, so a test
    // whose call has ended can check at once what was sent for it, even if the plugin's thread has
    // not yet handled it.
    bool Accept(Bytes message) {
        if (refusing_) return false;
        EXPECT_TRUE(HasValidFrame(message));
        {
            std::lock_guard lock(mutex_);
            received_.push_back(message);
            inbox_.push_back(std::move(message));
        }
        arrived_.notify_all();
        return true;
    }
    // Polls as well as waits: under Wine a wait that also watches the stop token can miss a wake-up
    // and sleep through every later message.
    void Serve(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // An idle wait ends after 5 ms and goes round to look at the stop token again, so
            // destruction is not held up by an empty inbox.
            if (!arrived_.wait_for(lock, 5ms, [this] { return !inbox_.empty(); })) continue;
            Bytes message = std::move(inbox_.front());
            inbox_.pop_front();
            // Copied under the lock, so Answer can replace the behaviour while this one is still
            // running.
            Behaviour behaviour = behaviour_;
            // The behaviour must run unlocked: it calls into the session, which may answer through
            // Sender and so reach Accept on this same thread. Accept takes mutex_, which is not
            // recursive, so holding it here would deadlock.
            lock.unlock();
            if (behaviour) behaviour(message);
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable_any arrived_;
    std::vector<Bytes> received_;
    std::deque<Bytes> inbox_;
    Behaviour behaviour_;
    // Atomic because Refuse and Accept touch it without taking the mutex, possibly on different
    // threads.
    std::atomic<bool> refusing_{false};
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

// Opened once; waiters pass from then on.
class Gate {
public:
    void Open() {
        {
            // The flag changes under the mutex so that a waiter can't test it, find it false and
            // then miss the notification before it sleeps.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Returns false if the gate is still shut after 5 s, so a case that goes wrong ends with a
    // failed check and does not hang.
    bool Wait() {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, 5s, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Time that moves only when the test says so, for the one-second call-back windows.
class ManualClock {
public:
    // The function refers to this clock, so the clock has to outlive the session; the cases
    // declare it first for that reason.
    PluginExtensionSession::Clock Function() {
        return [this] { return start_ + std::chrono::nanoseconds(offset_.load()); };
    }
    void Advance(std::chrono::nanoseconds by) { offset_ += by.count(); }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // Atomic because the test moves the time while a run on another thread may be reading it.
    std::atomic<std::int64_t> offset_{0};
};

// Each value is the position of its entry in Catalogue() and is also what goes over the wire as
// the builtin's number. The two lists must keep the same order; 5 is the first number past the
// end.
enum Builtin : std::uint16_t { kScale, kAnything, kCount, kName, kMany };

// An entry gives the name, the least and the greatest number of arguments, the parameter types and
// the return type. ex_Many takes up to 17 so that seventeen arguments pass the count check and
// fail on the size limit instead.
std::vector<PluginBuiltinSpec> Catalogue() {
    return {
        {"ex_Scale", 1, 2, {TypeCode::Real, TypeCode::Integer}, TypeCode::Real},
        {"ex_Anything", 0, 1, {TypeCode::Any}, TypeCode::Any},
        {"ex_Count", 0, 0, {}, TypeCode::Integer},
        {"ex_Name", 0, 0, {}, TypeCode::Text},
        {"ex_Many", 0, 17, std::vector<TypeCode>(17, TypeCode::Any), TypeCode::Any},
    };
}

// Answers each call and engine run with the result payload made for its id.
void AnswerEveryCall(FakePlugin& plugin, PluginExtensionSession& session,
                     std::function<Bytes(std::uint32_t callId)> result) {
    // The result is handed in on the plugin's thread while the caller waits in the session. The
    // behaviour keeps a reference to the session, so the session must still exist until the
    // plugin's thread has been joined; declaring the session before the plugin gives that order.
    plugin.Answer([&session, result](const Bytes& message) {
        if (message[2] == kBuiltinCall || message[2] == kEngineRun) session.OnCallResult(result(MessageU32(message, 0)));
    });
}

// Blocks until the call ends. It passes an empty stop token and no call-back runner, so a call
// made this way can't be stopped and its call-backs are refused. A time-out of 0 waits without
// limit.
BuiltinResult Call(PluginExtensionSession& session, FakePlugin& plugin, std::uint32_t generation, Builtin builtin,
                   std::vector<Value> arguments, std::chrono::milliseconds timeout = 5000ms,
                   std::uint32_t inFlightLimit = 4) {
    return session.Invoke(generation, builtin, arguments, {}, timeout, inFlightLimit, plugin.Sender(), {});
}

// The default time-out of 0 lets a run last until a result, a limit or a disconnect ends it, which
// the held runs rely on.
BuiltinResult RunEngine(PluginExtensionSession& session, FakePlugin& plugin,
                        const PluginExtensionSession::CallbackRunner& runner,
                        const PluginExtensionSession::OutputLineHandler& lines, std::chrono::milliseconds timeout = 0ms) {
    EngineRunContext context;
    context.actionName = "Act";
    context.applicationGroupName = "Grp";
    return session.RunEngineScript(context, "body", {}, timeout, 4, plugin.Sender(), runner, lines);
}

// An engine run whose thread is held inside its first call-back (which answers `answer`) until Release:
// what the plugin sends meanwhile waits for it.
class HeldEngineRun {
public:
    // The run starts on its own thread as the last member is built. The constructor's body then
    // waits for the engine-run message, sends call-back 1 for it and waits until the runner has
    // been entered. When it returns with held true, the run's thread is known to be inside the
    // call-back, so later requests and lines can only queue.
    HeldEngineRun(PluginExtensionSession& session, FakePlugin& plugin, CallbackOutcome answer)
        : session_(session),
          plugin_(plugin),
          runner_([this, answer](std::string) {
              entered_.Open();
              // Gate gives up after 5 s, so the hold lasts at most that long; a case must send its
              // messages and call Release within it.
              release_.Wait();
              return answer;
          }),
          run_([this, &session] { result = RunEngine(session, plugin_, runner_, [this](std::string line) { lines.push_back(line); }); }) {
        id = plugin_.AwaitCall(kEngineRun);
        // Without an id there is no call to send a call-back for. held stays false, the test's
        // assertion fails and the destructor ends the run.
        if (id == 0) return;
        session.OnCallbackRequest(testing::CallbackRequest(id, 1, "cb"), plugin_.Sender());
        held = entered_.Wait();
    }
    // A case that stopped early still ends the run, which would otherwise wait for ever.
    ~HeldEngineRun() {
        // Once Release has joined the thread nothing is left to end, and the session is not
        // disconnected a second time.
        if (!run_.joinable()) return;
        // Disconnecting comes before releasing, so that the thread finds its call already ended
        // when it leaves the call-back. Released first, it could go back to waiting and the join
        // would not return.
        session_.Disconnect();
        Release();
    }
    // Joining makes the run's writes to result and lines visible here, so they can then be read
    // without a lock. The joinable check lets the destructor call it safely after a case already
    // has.
    void Release() {
        release_.Open();
        if (run_.joinable()) run_.join();
    }

    std::uint32_t id = 0;
    bool held = false;  // inside the call-back
    BuiltinResult result;
    std::vector<std::string> lines;  // read after Release

private:
    PluginExtensionSession& session_;
    FakePlugin& plugin_;
    Gate entered_;
    Gate release_;
    const PluginExtensionSession::CallbackRunner runner_;
    std::thread run_;  // last: it reaches everything above
};

// The answer to a call-back that was turned down or failed: its id, a 0 where success has 1, and
// the reason as text.
Bytes Refusal(std::uint32_t callbackId, StringId id) {
    return ByteBuilder().U32(callbackId).U8(0).Text(English(id)).Message(kCallbackAnswer);
}

// A failed call also has a defined value, Integer 0, so a caller that reads it regardless gets no
// stale or partial result.
void ExpectFailure(const BuiltinResult& result, const std::string& error) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, error);
    EXPECT_EQ(result.value, Value::Integer(0));
}

// The call goes out as id 1, builtin 0 and two arguments: type 2 with 3.0, then type 1 with 4. The
// Integer 3 was widened because the first parameter is declared Real.
TEST(PluginExtensionSession, IntegerArgumentReachesARealParameterAsReal) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    AnswerEveryCall(plugin, session, [](std::uint32_t id) { return testing::CallResultOk(id, ByteBuilder().U8(2).F64(6.0)); });

    const BuiltinResult result = Call(session, plugin, generation, kScale, {Value::Integer(3), Value::Integer(4)});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Real(6.0));
    // Only the Real parameter converts: the second stays an Integer.
    const std::vector<Bytes> calls = plugin.Received(kBuiltinCall);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], ByteBuilder().U32(1).U16(kScale).U8(2).U8(2).F64(3.0).U8(1).I64(4).Message(kBuiltinCall));
    EXPECT_EQ(session.PendingCallCount(), 0u);
}

// Type, count and size are checked before the call gets a slot or a message, so a bad argument
// costs the plugin nothing. Argument positions in the errors count from 1, and a wrong count names
// the bound that was broken: 1 for too few, 2 for too many.
TEST(PluginExtensionSession, ArgumentsFailBeforeAnythingIsSent) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    const std::string tooLarge = English(StringId::PluginArgumentsTooLarge);
    const struct {
        const char* name;
        Builtin builtin;
        std::vector<Value> arguments;
        std::string error;
    } kRows[] = {
        {"Text to an Integer parameter", kScale, {Value::Text(u"3")}, "argument 1 has the wrong type"},
        {"second argument", kScale, {Value::Real(1), Value::Text(u"x")}, "argument 2 has the wrong type"},
        {"below the minimum", kScale, {}, "argument count: expected 1, got 0"},
        {"above the maximum", kScale, {Value::Integer(1), Value::Integer(2), Value::Integer(3)},
         "argument count: expected 2, got 3"},
        {"seventeen arguments", kMany, std::vector<Value>(17, Value::Integer(0)), tooLarge},
        {"a Text longer than its field", kAnything, {Value::Text(std::u16string(70000, u'x'))}, tooLarge},
        {"more than one message holds", kMany, std::vector<Value>(3, Value::Text(std::u16string(12000, u'y'))), tooLarge},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ExpectFailure(Call(session, plugin, generation, row.builtin, row.arguments), row.error);
    }
    // Checked after all the rows: none of the refusals reached the plugin or left a call pending.
    EXPECT_EQ(plugin.Count(kBuiltinCall), 0u);
    EXPECT_EQ(session.PendingCallCount(), 0u);
}

// A generation ties a caller to the catalogue it looked its builtin up in. Installing again raises
// it by one, even with equal contents, and calls with the old number are refused because the same
// position might now mean another builtin.
TEST(PluginExtensionSession, NoCatalogueOrAStaleOneIsNoLongerAvailable) {
    const std::string unavailable = English(StringId::PluginNoLongerAvailable);
    FakePlugin plugin;
    PluginExtensionSession fresh;
    ExpectFailure(Call(fresh, plugin, 0, kCount, {}), unavailable);
    ExpectFailure(RunEngine(fresh, plugin, {}, {}), unavailable);

    PluginExtensionSession session;
    const std::uint32_t first = session.InstallBuiltins("ex_", "", Catalogue());
    const std::uint32_t second = session.InstallBuiltins("ex_", "", Catalogue());
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(session.CatalogueGeneration(), second);
    ExpectFailure(Call(session, plugin, first, kCount, {}), unavailable);
    // The generation is right here, but positions run from 0 to 4, so 5 has no entry.
    ExpectFailure(Call(session, plugin, second, static_cast<Builtin>(5), {}), unavailable);
    ExpectFailure(RunEngine(session, plugin, {}, {}), unavailable);  // no engine key
    EXPECT_TRUE(plugin.Received(kBuiltinCall).empty());
    EXPECT_TRUE(plugin.Received(kEngineRun).empty());
}

// With a limit of 1, one unanswered call fills the busy session. The next call there is refused at
// once and not sent, while a second session with its own plugin still answers, so the count is
// kept per session.
TEST(PluginExtensionSession, InFlightLimitRefusesOnlyThatPlugin) {
    PluginExtensionSession busy;
    PluginExtensionSession other;
    FakePlugin busyPlugin;
    FakePlugin otherPlugin;
    const std::uint32_t busyGeneration = busy.InstallBuiltins("ex_", "", Catalogue());
    const std::uint32_t otherGeneration = other.InstallBuiltins("ot_", "", Catalogue());
    Gate answer;
    busyPlugin.Answer([&](const Bytes& message) {
        if (message[2] != kBuiltinCall) return;
        answer.Wait();
        busy.OnCallResult(testing::CallResultInteger(MessageU32(message, 0), 1));
    });
    AnswerEveryCall(otherPlugin, other, [](std::uint32_t id) { return testing::CallResultInteger(id, 2); });

    BuiltinResult first;
    std::thread waiting([&] { first = Call(busy, busyPlugin, busyGeneration, kCount, {}, 0ms, 1); });
    // Waiting for the message proves that the first call holds the slot. Without it the second
    // call could get in first and the case would turn on timing.
    ASSERT_NE(busyPlugin.AwaitCall(kBuiltinCall), 0u);
    ExpectFailure(Call(busy, busyPlugin, busyGeneration, kCount, {}, 0ms, 1),
                  English(StringId::PluginCallsInFlightLimit));
    const BuiltinResult elsewhere = Call(other, otherPlugin, otherGeneration, kCount, {}, 0ms, 1);
    EXPECT_TRUE(elsewhere.ok) << elsewhere.error;
    EXPECT_EQ(elsewhere.value, Value::Integer(2));
    answer.Open();
    waiting.join();
    EXPECT_TRUE(first.ok) << first.error;
    EXPECT_EQ(busyPlugin.Count(kBuiltinCall), 1u);
}

// The plugin has no behaviour yet, so the first call runs out after 100 ms. The host then tells
// the plugin to cancel id 1 and forgets the call.
TEST(PluginExtensionSession, ResultAfterTheTimeOutIsDroppedAndTheCallCancelled) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());

    ExpectFailure(Call(session, plugin, generation, kCount, {}, 100ms), English(StringId::PluginCallTimedOut));
    const std::vector<Bytes> cancels = plugin.Received(kCallCancel);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0], ByteBuilder().U32(1).Message(kCallCancel));
    EXPECT_EQ(session.PendingCallCount(), 0u);

    // The late result arrives while the next call waits: it completes nothing.
    AnswerEveryCall(plugin, session, [&session](std::uint32_t id) {
        // Sent on the plugin's thread just before the true answer to call 2. If results were
        // matched by arrival and not by id, the waiting call would return 111 instead of 9.
        session.OnCallResult(testing::CallResultInteger(1, 111));
        return testing::CallResultInteger(id, 9);
    });
    const BuiltinResult next = Call(session, plugin, generation, kCount, {});
    ASSERT_TRUE(next.ok) << next.error;
    EXPECT_EQ(next.value, Value::Integer(9));
    // The second call carries id 2: an id is not used again after its call timed out, which is
    // what lets a late result be told apart.
    EXPECT_EQ(plugin.Received(kBuiltinCall).back(), ByteBuilder().U32(2).U16(kCount).U8(0).Message(kBuiltinCall));
}

// The call has 200 ms. The call-back takes 300 ms and the plugin another 50 ms after its answer,
// 350 ms in all; the call succeeds because the clock stands still during the call-back and only
// the rest is charged.
TEST(PluginExtensionSession, CallbackTimeDoesNotCountAgainstTheCall) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    std::atomic<std::uint32_t> callId{0};
    plugin.Answer([&](const Bytes& message) {
        if (message[2] == kBuiltinCall) {
            callId = MessageU32(message, 0);
            // The call stays open while its call-back runs, and the plugin's thread goes back to
            // its inbox to receive the answer. The result is sent only once that answer has come.
            session.OnCallbackRequest(testing::CallbackRequest(callId, 11, "return 7"), plugin.Sender());
        } else if (message[2] == kCallbackAnswer) {
            std::this_thread::sleep_for(50ms);
            session.OnCallResult(testing::CallResultText(callId, "done"));
        }
    });
    std::vector<std::string> scripts;
    const PluginExtensionSession::CallbackRunner runner = [&](std::string script) {
        scripts.push_back(std::move(script));
        std::this_thread::sleep_for(300ms);  // longer than the whole time-out
        return CallbackOutcome{true, Value::Integer(7), {}};
    };

    const BuiltinResult result =
        session.Invoke(generation, kAnything, {}, {}, 200ms, 4, plugin.Sender(), runner);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Text(u"done"));
    EXPECT_EQ(scripts, std::vector<std::string>{"return 7"});
    const std::vector<Bytes> answers = plugin.Received(kCallbackAnswer);
    ASSERT_EQ(answers.size(), 1u);
    // Call-back id 11, success 1, then type 1 with the value 7.
    EXPECT_EQ(answers[0], ByteBuilder().U32(11).U8(1).U8(1).I64(7).Message(kCallbackAnswer));
    EXPECT_TRUE(plugin.Received(kCallCancel).empty());
}

// Three requests, two refusals: 21 names the waiting call, which has no runner; 22 names an id
// nobody waits on; 23 can't be parsed, so it gets no reply. None of them disturbs the call, which
// still returns its result.
TEST(PluginExtensionSession, CallbacksAreRefusedWithoutARunnerOrAWaitingCall) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    plugin.Answer([&](const Bytes& message) {
        if (message[2] != kBuiltinCall) return;
        const std::uint32_t id = MessageU32(message, 0);
        session.OnCallbackRequest(testing::CallbackRequest(id, 21, "x"), plugin.Sender());
        session.OnCallbackRequest(testing::CallbackRequest(id + 100, 22, "x"), plugin.Sender());
        session.OnCallbackRequest(ByteBuilder().U32(id).U32(23).Payload(), plugin.Sender());  // malformed: no answer
        session.OnCallResult(testing::CallResultInteger(id, 3));
    });
    const BuiltinResult result = Call(session, plugin, generation, kCount, {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(plugin.Received(kCallbackAnswer),
              (std::vector<Bytes>{Refusal(21, StringId::CallbackNotAllowed), Refusal(22, StringId::CallbackCallNotWaiting)}));
}

// The run's thread is kept inside call-back 1 while the plugin sends the rest.
TEST(PluginExtensionSession, HundredAndFirstCallbackInOneSecondEndsTheCall) {
    // The clock stands still for the whole case, so all 101 requests fall into one window however
    // slowly the test runs.
    ManualClock clock;
    PluginExtensionSession session(clock.Function());
    FakePlugin plugin;
    session.InstallBuiltins("ex_", "exengine", {});
    HeldEngineRun run(session, plugin, CallbackOutcome{true, Value::Bool(true), {}});
    ASSERT_TRUE(run.held);
    const std::uint32_t id = run.id;
    session.OnCallText(testing::CallText(id, "a"));
    // Call-back 1 was sent by HeldEngineRun, so ids 2 to 100 bring the total to exactly a hundred.
    // The two lines are mixed in to show that they are still delivered when the limit ends the
    // call.
    for (std::uint32_t k = 2; k <= 50; ++k) session.OnCallbackRequest(testing::CallbackRequest(id, k, "cb"), plugin.Sender());
    session.OnCallText(testing::CallText(id, "b"));
    for (std::uint32_t k = 51; k <= 100; ++k) session.OnCallbackRequest(testing::CallbackRequest(id, k, "cb"), plugin.Sender());
    EXPECT_EQ(session.PendingCallCount(), 1u);  // a hundred are allowed
    session.OnCallbackRequest(testing::CallbackRequest(id, 101, "cb"), plugin.Sender());
    EXPECT_EQ(session.PendingCallCount(), 0u);
    session.Disconnect();  // no effect on an ended call; ends a run the limit failed to end
    run.Release();

    ExpectFailure(run.result, English(StringId::CallbackRateLimitExceeded));
    EXPECT_EQ(run.lines, (std::vector<std::string>{"a", "b"}));
    // The order shows who answers. 101 is refused at once on the sending thread while the run is
    // held; after Release the run's thread sends the answer to call-back 1, which had already
    // started, and then refuses 2 to 100, which were queued and are not run.
    std::vector<Bytes> expected{Refusal(101, StringId::CallbackRateLimitExceeded),
                                ByteBuilder().U32(1).U8(1).U8(0).U8(1).Message(kCallbackAnswer)};
    for (std::uint32_t k = 2; k <= 100; ++k) expected.push_back(Refusal(k, StringId::CallbackRateLimitExceeded));
    EXPECT_EQ(plugin.Received(kCallbackAnswer), expected);
    EXPECT_EQ(plugin.Received(kCallCancel), std::vector<Bytes>{ByteBuilder().U32(id).Message(kCallCancel)});
}

// Within the rate, but with the run's thread held in one call-back: the queue may not grow past 100.
TEST(PluginExtensionSession, HundredAndFirstWaitingCallbackEndsTheCall) {
    ManualClock clock;
    PluginExtensionSession session(clock.Function());
    FakePlugin plugin;
    session.InstallBuiltins("ex_", "exengine", {});
    HeldEngineRun run(session, plugin, CallbackOutcome{false, {}, "nested too deeply"});
    ASSERT_TRUE(run.held);
    const std::uint32_t id = run.id;
    // Call-back 1 is being run and no longer waits, so these 99 are the queue. With it they also
    // use up the first window's hundred.
    for (std::uint32_t k = 2; k <= 100; ++k) session.OnCallbackRequest(testing::CallbackRequest(id, k, "cb"), plugin.Sender());
    clock.Advance(1s);  // a new window: the rate allows more
    session.OnCallbackRequest(testing::CallbackRequest(id, 101, "cb"), plugin.Sender());
    EXPECT_EQ(session.PendingCallCount(), 1u);  // 100 waiting
    // 101 made the queue a hundred long, so 102 would be the 101st waiting. It is only the second
    // request of the new window, so the rate can't be what ends the call here.
    session.OnCallbackRequest(testing::CallbackRequest(id, 102, "cb"), plugin.Sender());
    EXPECT_EQ(session.PendingCallCount(), 0u);
    session.Disconnect();  // no effect on an ended call; ends a run the limit failed to end
    run.Release();

    ExpectFailure(run.result, English(StringId::CallbackRateLimitExceeded));
    std::vector<Bytes> expected{Refusal(102, StringId::CallbackRateLimitExceeded),
                                ByteBuilder().U32(1).U8(0).Text("nested too deeply").Message(kCallbackAnswer)};
    for (std::uint32_t k = 2; k <= 101; ++k) expected.push_back(Refusal(k, StringId::CallbackRateLimitExceeded));
    EXPECT_EQ(plugin.Received(kCallbackAnswer), expected);
    EXPECT_EQ(plugin.Count(kCallCancel), 1u);
}

// Lines arrive faster than they are handled, so the queue need not run empty. The run must
// therefore look at its deadline between lines; if it did so only on an empty queue, the stream
// could keep it going.
TEST(PluginExtensionSession, StreamOfLinesDoesNotKeepTheCallPastItsTimeOut) {
    PluginExtensionSession session;
    FakePlugin plugin;
    session.InstallBuiltins("ex_", "exengine", {});
    std::size_t handedOut = 0;
    const auto slowLines = [&](std::string) {
        // A plain counter is enough: the handler runs on the run's thread and the test reads the
        // count after joining it.
        ++handedOut;
        std::this_thread::sleep_for(200us);
    };
    BuiltinResult result;
    std::chrono::steady_clock::duration took{};
    std::thread run([&] {
        const auto start = std::chrono::steady_clock::now();
        result = RunEngine(session, plugin, {}, slowLines, 200ms);
        took = std::chrono::steady_clock::now() - start;
    });
    const std::uint32_t id = plugin.AwaitCall(kEngineRun);
    ASSERT_NE(id, 0u);
    // Faster than the lines are taken, until the host gives up (or for 5 s, which would be too long).
    const auto streamEnd = std::chrono::steady_clock::now() + 5s;
    while (plugin.Count(kCallCancel) == 0 && std::chrono::steady_clock::now() < streamEnd) {
        // Twenty lines about every millisecond, against at most five handled in that time at 200
        // microseconds each.
        for (int i = 0; i < 20; ++i) session.OnCallText(testing::CallText(id, "line"));
        std::this_thread::sleep_for(1ms);
    }
    run.join();
    ExpectFailure(result, English(StringId::PluginCallTimedOut));
    // Well above the 200 ms time-out to allow for a slow machine, yet below the 5 s for which the
    // stream would otherwise go on.
    EXPECT_LT(took, 3s);
    EXPECT_GT(handedOut, 0u);
}

// A disconnect ends the call while its thread is still in call-back 1. What had begun or arrived
// is finished: that call-back's answer is sent and the queued line delivered. The waiting
// call-back 2 is refused, and no cancel is sent.
TEST(PluginExtensionSession, DisconnectEndsTheRunAndForgetsTheCatalogue) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "exengine", Catalogue());
    const std::uint32_t connection = session.ConnectionGeneration();
    HeldEngineRun run(session, plugin, CallbackOutcome{true, Value::Integer(5), {}});
    ASSERT_TRUE(run.held);
    const std::uint32_t id = run.id;
    session.OnCallText(testing::CallText(id, "still queued"));
    session.OnCallbackRequest(testing::CallbackRequest(id, 2, "cb"), plugin.Sender());
    session.Disconnect();
    run.Release();
    const BuiltinResult& result = run.result;
    const std::vector<std::string>& lines = run.lines;

    ExpectFailure(result, English(StringId::PluginCallDisconnected));
    EXPECT_EQ(lines, std::vector<std::string>{"still queued"});
    EXPECT_EQ(plugin.Received(kCallbackAnswer),
              (std::vector<Bytes>{ByteBuilder().U32(1).U8(1).U8(1).I64(5).Message(kCallbackAnswer),
                                  Refusal(2, StringId::CallbackCallNotWaiting)}));
    EXPECT_TRUE(plugin.Received(kCallCancel).empty());
    EXPECT_FALSE(session.CatalogueInstalled());
    EXPECT_EQ(session.Prefix(), "");
    EXPECT_EQ(session.EngineKey(), "");
    EXPECT_TRUE(session.Builtins().empty());
    // The connection has a number of its own, apart from the catalogue's, which goes up by one
    // with the disconnect.
    EXPECT_EQ(session.ConnectionGeneration(), connection + 1);
    EXPECT_EQ(session.PendingCallCount(), 0u);
    ExpectFailure(Call(session, plugin, generation, kCount, {}), English(StringId::PluginNoLongerAvailable));
}

// A stop asked for in advance still produces a cancel. A request that was refused by the sender or
// too large to build has nothing to cancel, so none is sent. In each case the call leaves no
// pending entry behind.
TEST(PluginExtensionSession, CallsEndWithoutAResult) {
    const struct {
        const char* name;
        bool stopFirst;
        bool refuseSend;
        std::string script;
        std::string error;
        std::size_t cancels;
    } kRows[] = {
        {"stopped", true, false, "body", English(StringId::PluginCallStopped), 1},
        {"not sent", false, true, "body", English(StringId::PluginCallDisconnected), 0},
        {"script too large", false, false, std::string(70000, 's'), English(StringId::PluginEngineRequestTooLarge), 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        PluginExtensionSession session;
        FakePlugin plugin;
        session.InstallBuiltins("ex_", "exengine", {});
        if (row.refuseSend) plugin.Refuse();
        std::stop_source stop;
        if (row.stopFirst) stop.request_stop();
        ExpectFailure(session.RunEngineScript({}, row.script, stop.get_token(), 5000ms, 4, plugin.Sender(), {}, {}),
                      row.error);
        EXPECT_EQ(plugin.Count(kCallCancel), row.cancels);
        EXPECT_EQ(session.PendingCallCount(), 0u);
    }
}

// If 0 were taken as a limit of no time, the call would fail before the answer that comes after
// 300 ms.
TEST(PluginExtensionSession, TimeOutZeroWaitsForTheResult) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    AnswerEveryCall(plugin, session, [](std::uint32_t id) {
        std::this_thread::sleep_for(300ms);  // several polls
        return testing::CallResultInteger(id, 4);
    });
    const BuiltinResult result = Call(session, plugin, generation, kCount, {}, 0ms);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Integer(4));
}

// Results are stricter than arguments: an Integer passed to a Real parameter is widened, but an
// Integer returned by a builtin declared Real is an error. An error text from the plugin is passed
// on as it is, and an empty one is replaced by a general message so that the user sees a reason.
TEST(PluginExtensionSession, ResultsAreCheckedAgainstTheDeclaredReturnType) {
    PluginExtensionSession session;
    FakePlugin plugin;
    const std::uint32_t generation = session.InstallBuiltins("ex_", "", Catalogue());
    const std::string wrongType = English(StringId::PluginResultWrongType);
    const struct {
        const char* name;
        Builtin builtin;
        ByteBuilder answer;  // after the call id
        bool ok;
        Value value;
        std::string error;
    } kRows[] = {
        {"Any takes Text", kAnything, ByteBuilder().U8(1).U8(3).Text("t"), true, Value::Text(u"t"), ""},
        {"Any takes Window", kAnything, ByteBuilder().U8(1).U8(4).U64(0x99), true,
         Value::Window(static_cast<scripting::WindowHandle>(0x99)), ""},
        {"Any takes Bool", kAnything, ByteBuilder().U8(1).U8(0).U8(0), true, Value::Bool(false), ""},
        {"Integer takes Integer", kCount, ByteBuilder().U8(1).U8(1).I64(-8), true, Value::Integer(-8), ""},
        {"Integer refuses Text", kCount, ByteBuilder().U8(1).U8(3).Text("8"), false, {}, wrongType},
        {"Real refuses Integer", kScale, ByteBuilder().U8(1).U8(1).I64(8), false, {}, wrongType},
        {"Text takes Text", kName, ByteBuilder().U8(1).U8(3).Text("\xC3\xA9"), true, Value::Text(u"\u00E9"), ""},
        {"plugin's error", kName, ByteBuilder().U8(0).Text("no name"), false, {}, "no name"},
        {"plugin's empty error", kName, ByteBuilder().U8(0).Text(""), false, {}, English(StringId::PluginReportedError)},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        // Replaces the behaviour of the row before. The reference to row stays valid because Call
        // does not return until the answer has been handed in.
        AnswerEveryCall(plugin, session, [&row](std::uint32_t id) {
            // The id is known only when the call arrives, so it is put in front of the row's
            // prepared bytes.
            Bytes payload = ByteBuilder().U32(id).Payload();
            payload.insert(payload.end(), row.answer.Payload().begin(), row.answer.Payload().end());
            return payload;
        });
        // ex_Scale needs at least one argument; the other builtins used here accept none.
        const std::vector<Value> arguments = row.builtin == kScale ? std::vector<Value>{Value::Real(1)} : std::vector<Value>{};
        const BuiltinResult result = Call(session, plugin, generation, row.builtin, arguments);
        if (row.ok) {
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.value, row.value);
        } else {
            ExpectFailure(result, row.error);
        }
    }
}

// While the run is held, 1001 lines and then the result arrive. The queue keeps the first 1000 and
// drops the newest, and the kept lines are still handed out before the run returns its result.
TEST(PluginExtensionSession, ThousandAndFirstQueuedLineIsDropped) {
    PluginExtensionSession session;
    FakePlugin plugin;
    session.InstallBuiltins("ex_", "exengine", {});
    HeldEngineRun run(session, plugin, CallbackOutcome{true, Value::Integer(0), {}});
    ASSERT_TRUE(run.held);
    for (int i = 1; i <= 1001; ++i) session.OnCallText(testing::CallText(run.id, std::to_string(i)));
    session.OnCallResult(testing::CallResultInteger(run.id, 12));
    run.Release();
    const BuiltinResult& result = run.result;
    const std::vector<std::string>& lines = run.lines;

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, Value::Integer(12));
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "1000");
}

}  // namespace
}  // namespace vn::app::extension
