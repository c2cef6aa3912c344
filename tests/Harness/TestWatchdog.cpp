// A Windows test program that hangs (a thread waiting forever, a debugger's dialog on a crashed thread)
// would sit until ctest's limit for the whole program and say nothing of which case hung. The watchdog
// names the case that has run longer than its limit and ends the program, so the run goes on and the
// failure points at the case. The processes a case started end with it: they run in the harness's job
// objects, closed when the program ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vn::testing {
namespace {

// No case comes near this; the longest whole-program cases take a few seconds each.
constexpr DWORD kDefaultCaseLimitSeconds = 180;

DWORD CaseLimitSeconds() {
    if (const char* text = std::getenv("VN_TEST_CASE_LIMIT_SECONDS")) {
        const long value = std::strtol(text, nullptr, 10);
        if (value > 0) return static_cast<DWORD>(value);
    }
    return kDefaultCaseLimitSeconds;
}

class TestWatchdog final : public ::testing::EmptyTestEventListener {
public:
    TestWatchdog() : limitMilliseconds_(CaseLimitSeconds() * 1000) {
        std::thread([this] { Watch(); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        started_ = ::GetTickCount64();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        name_.clear();
    }

private:
    void Watch() {
        for (;;) {
            ::Sleep(1000);
            std::lock_guard lock(mutex_);
            if (name_.empty() || ::GetTickCount64() - started_ < limitMilliseconds_) continue;
            std::fprintf(stderr, "[ WATCHDOG ] %s has run for more than %lu s: ending the test program\n",
                         name_.c_str(), static_cast<unsigned long>(limitMilliseconds_ / 1000));
            std::fflush(stderr);
            std::fflush(stdout);
            ::TerminateProcess(::GetCurrentProcess(), 3);
        }
    }

    const ULONGLONG limitMilliseconds_;
    std::mutex mutex_;
    std::string name_;
    ULONGLONG started_ = 0;
};

// Joins every test program that links the harness, before main runs its cases.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return true;
}();

}  // namespace
}  // namespace vn::testing
