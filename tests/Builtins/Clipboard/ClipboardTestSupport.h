#pragma once
// What the Clipboard tests share: a fresh in-memory clipboard installed for the test, a clock that
// moves only when waited on (with things to do at set times), and bytes of texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Clipboard/InMemoryClipboard.h"
#include "Builtins/Utility/StoppableWait.h"

namespace vn::scripting::testing {

// A clock that stands still until a wait moves it to the wait's end; each wait is recorded, and an
// event due by then runs first (another program changing the clipboard, a stop request).
class ScriptedClock final : public IWaiter {
public:
    Clock::time_point Now() const override { return now_; }
    void WaitUntil(Clock::time_point deadline, const std::stop_token&) override {
        waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_));
        now_ = std::max(now_, deadline);
        for (auto& [at, action] : events_) {
            if (action && at <= now_) std::exchange(action, {})();
        }
    }
    void At(std::chrono::milliseconds after, std::function<void()> action) {
        events_.emplace_back(start_ + after, std::move(action));
    }
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
    }
    std::vector<std::chrono::milliseconds> waits;

private:
    Clock::time_point start_{std::chrono::hours(1)};
    Clock::time_point now_{start_};
    std::vector<std::pair<Clock::time_point, std::function<void()>>> events_;
};

// A fresh stand-in clipboard and the scripted clock, installed for one test.
class ClipboardTest : public ::testing::Test {
protected:
    InMemoryClipboard clipboard;
    ScriptedClock clock;

private:
    ScopedClipboardSystemOverride clipboardOverride_{clipboard};
    ScopedWaiterOverride clockOverride_{clock};
};

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> TextBlock(std::u16string_view text) { return UnicodeTextBlock(text); }

using FormatList = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

}  // namespace vn::scripting::testing

#include <mutex>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/Utf.h"

namespace vn::scripting::testing {

// The System-stream lines printed while it is installed.
class SystemLineRecorder final : public base::IDiagnosticPrinter {
public:
    SystemLineRecorder() : scope_(*this) {}
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        if (stream == base::kSystemStream) lines_.push_back(base::Utf16ToUtf8(line));
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    base::ScopedDiagnosticPrinter scope_;
};

}  // namespace vn::scripting::testing
