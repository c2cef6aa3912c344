// One plugin builtin call as a script pays for it: the arguments checked and encoded, the BuiltinCall
// handed to the channel, the answer fed back by another thread as the channel's reader would (decoded,
// matched to its call) and the waiting script thread woken with the converted result.
//   - PluginBuiltinCallRoundTrip: two arguments (an Integer promoted to Real, a short Text), a Text
//     result. Aim: under 50 µs; most of it is the two thread hand-overs (a bare condition-variable
//     ping-pong between two threads costs 10-50 µs, depending on the machine).
//   - PluginBuiltinCallAnsweredInline: the same call answered inside the send, on the calling thread:
//     the session's own share (checks, encoding, table, decoding, conversion). Aim: under 5 µs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Plugins/Extension/PluginExtensionSession.h"

namespace {

using namespace vn::app::extension;
using vn::scripting::TypeCode;
using vn::scripting::Value;
using Bytes = std::vector<std::uint8_t>;

// The plugin and its channel in one: takes each call off a queue on its own thread and answers it.
class Peer {
public:
    explicit Peer(PluginExtensionSession& session) : session_(session), thread_([this](std::stop_token stop) { Serve(stop); }) {}

    PluginExtensionSession::Sender Sender() {
        return [this](Bytes message) {
            {
                std::lock_guard lock(mutex_);
                inbox_.push_back(std::move(message));
            }
            arrived_.notify_one();
            return true;
        };
    }

private:
    void Serve(std::stop_token stop) {
        // CallResult: call id, ok 1, Text "scaled".
        Bytes answer{0, 0, 0, 0, 1, 3, 6, 0, 's', 'c', 'a', 'l', 'e', 'd'};
        std::unique_lock lock(mutex_);
        while (arrived_.wait(lock, stop, [this] { return !inbox_.empty(); })) {
            const Bytes message = std::move(inbox_.front());
            inbox_.pop_front();
            lock.unlock();
            if (message[2] == 0x3E) {
                for (int i = 0; i < 4; ++i) answer[static_cast<std::size_t>(i)] = message[static_cast<std::size_t>(4 + i)];
                session_.OnCallResult(answer);
            }
            lock.lock();
        }
    }

    PluginExtensionSession& session_;
    std::mutex mutex_;
    std::condition_variable_any arrived_;
    std::deque<Bytes> inbox_;
    std::jthread thread_;
};

void PluginBuiltinCallRoundTrip(benchmark::State& state) {
    PluginExtensionSession session;
    const std::uint32_t generation =
        session.InstallBuiltins("ex_", "", {{"ex_Scale", 2, 2, {TypeCode::Real, TypeCode::Text}, TypeCode::Text}});
    Peer peer(session);
    const PluginExtensionSession::Sender sender = peer.Sender();
    const std::vector<Value> arguments{Value::Integer(3), Value::Text(u"metres")};
    for (auto _ : state) {
        vn::scripting::BuiltinResult result =
            session.Invoke(generation, 0, arguments, {}, std::chrono::milliseconds(5000), 4, sender, {});
        if (!result.ok) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(result);
    }
}

void PluginBuiltinCallAnsweredInline(benchmark::State& state) {
    PluginExtensionSession session;
    const std::uint32_t generation =
        session.InstallBuiltins("ex_", "", {{"ex_Scale", 2, 2, {TypeCode::Real, TypeCode::Text}, TypeCode::Text}});
    Bytes answer{0, 0, 0, 0, 1, 3, 6, 0, 's', 'c', 'a', 'l', 'e', 'd'};
    const PluginExtensionSession::Sender sender = [&](Bytes message) {
        if (message[2] == 0x3E) {
            for (int i = 0; i < 4; ++i) answer[static_cast<std::size_t>(i)] = message[static_cast<std::size_t>(4 + i)];
            session.OnCallResult(answer);
        }
        return true;
    };
    const std::vector<Value> arguments{Value::Integer(3), Value::Text(u"metres")};
    for (auto _ : state) {
        vn::scripting::BuiltinResult result =
            session.Invoke(generation, 0, arguments, {}, std::chrono::milliseconds(5000), 4, sender, {});
        if (!result.ok) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

BENCHMARK(PluginBuiltinCallRoundTrip)->UseRealTime();
BENCHMARK(PluginBuiltinCallAnsweredInline);
