/*
 * Gives each test a temporary folder that lives as long as its object, with helpers that write and
 * read whole files as raw bytes. It also holds a printer that collects system-stream lines and the
 * low iteration count the tests share.
 */
#pragma once
// The protected-file tests: a temporary folder of their own and files as bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"

namespace vn::config::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        // The random number keeps parallel test processes apart, the counter keeps folders within
        // one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("vn-protect-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a file-system error, which a
        // destructor must not let escape.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path Native(std::string_view name) const { return path_ / std::filesystem::path(name); }
    std::u16string Path(std::string_view name = {}) const {
        return name.empty() ? path_.u16string() : Native(name).u16string();
    }
    void Write(std::string_view name, std::string_view bytes) const {
        std::filesystem::create_directories(Native(name).parent_path());
        std::ofstream file(Native(name), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::string Read(std::string_view name) const {
        std::ifstream file(Native(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    bool Exists(std::string_view name) const { return std::filesystem::exists(Native(name)); }

private:
    std::filesystem::path path_;
};

class CapturedSystemLines final : public base::IDiagnosticPrinter {
public:
    void Print(int stream, std::u16string_view line) override {
        // The view is copied into a string of its own, since it may not outlive the call.
        if (stream == base::kSystemStream) lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;
};

// Few iterations keep the tests fast under the system's real key derivation.
inline constexpr std::uint32_t kTestIterations = 10;

}  // namespace vn::config::testing
