#pragma once
// A diagnostic printer that keeps every line, for tests that check what the program wrote on the
// System and User streams. Installed for its scope.
#include <mutex>
#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"

namespace vn::testing {

class CapturedLines final : public base::IDiagnosticPrinter {
public:
    CapturedLines() : scope_(*this) {}
    void Print(int stream, std::u16string_view line) override {
        std::lock_guard lock(mutex_);
        (stream == base::kSystemStream ? system_ : user_).emplace_back(line);
    }
    std::vector<std::u16string> System() const {
        std::lock_guard lock(mutex_);
        return system_;
    }
    std::vector<std::u16string> User() const {
        std::lock_guard lock(mutex_);
        return user_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> system_;
    std::vector<std::u16string> user_;
    base::ScopedDiagnosticPrinter scope_;
};

}  // namespace vn::testing
