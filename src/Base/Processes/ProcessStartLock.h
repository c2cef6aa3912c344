#pragma once
// One process-wide lock between the two ways this program starts other programs. A start that lists
// the handles its child inherits (console capture, AutoHotkey) holds it shared from the moment it makes
// inheritable pipe ends until its own copies are closed; a shell start (ShellExecuteExW), which cannot
// list handles and under Wine hands the child every inheritable handle of the process, holds it
// exclusively. Without it a shell-started program can keep another start's pipe end open, and that
// start's reader then waits for a program it never started.
//
// A shell start can hold it for minutes (an elevation prompt, a share that does not answer), so every
// wait for it looks at the waiter's stop token every 20 ms and gives up once a stop is requested; the
// main thread never waits for it at all (its shell starts run on a thread of their own). A waiting
// exclusive start keeps new shared holders out, so a stream of captures cannot starve it.
//
// Thread: any. Plain condition-variable waits with a deadline: no stop callback (see StoppableWait).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace vn::base {

class ProcessStartLock {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // False when a stop was requested, or the deadline passed, before the lock was had (a token that can
    // never be stopped, with no deadline, waits as long as it takes).
    bool LockShared(const std::stop_token& stop, Deadline deadline = Deadline::max());
    void UnlockShared();
    bool LockExclusive(const std::stop_token& stop, Deadline deadline = Deadline::max());
    void UnlockExclusive();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t shared_ = 0;
    std::uint32_t exclusiveWaiting_ = 0;
    bool exclusive_ = false;
};

ProcessStartLock& ProcessStarts() noexcept;

// A hold for one scope, shared or exclusive; Held() is false when the wait was stopped.
template <bool Exclusive>
class ProcessStartHold {
public:
    explicit ProcessStartHold(const std::stop_token& stop,
                              ProcessStartLock::Deadline deadline = ProcessStartLock::Deadline::max())
        : held_(Exclusive ? ProcessStarts().LockExclusive(stop, deadline) : ProcessStarts().LockShared(stop, deadline)) {}
    ~ProcessStartHold() { Unlock(); }
    ProcessStartHold(const ProcessStartHold&) = delete;
    ProcessStartHold& operator=(const ProcessStartHold&) = delete;
    bool Held() const { return held_; }
    void Unlock() {
        if (!held_) return;
        if constexpr (Exclusive) ProcessStarts().UnlockExclusive();
        else ProcessStarts().UnlockShared();
        held_ = false;
    }

private:
    bool held_;
};
using SharedProcessStart = ProcessStartHold<false>;
using ExclusiveProcessStart = ProcessStartHold<true>;

}  // namespace vn::base
