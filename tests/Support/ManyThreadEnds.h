#pragma once
// Runs `work` on many short-lived threads, a few at a time, each also churning the heap after it, so
// that a thread's end that touches memory already given back (a thread-local object's destructor under
// the Windows toolchain's emulated thread-local storage) meets reused memory and crashes the program.
#include <memory>
#include <thread>
#include <vector>

namespace vn::testing {

template <typename Work>
void RunOnManyThreadsThatEnd(Work work, int rounds = 200, int threadsPerRound = 8) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < threadsPerRound; ++i)
            threads.emplace_back([&work] {
                work();
                std::vector<std::unique_ptr<char[]>> churn;
                for (int k = 0; k < 50; ++k) churn.emplace_back(new char[300]);
            });
        for (std::thread& thread : threads) thread.join();
    }
}

}  // namespace vn::testing
