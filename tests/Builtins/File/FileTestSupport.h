/*
 * Gives a test a directory of its own on disk and a recorder for diagnostic lines. A test builds a
 * TemporaryFolder, seeds it with Write, hands Path text to the code under test and checks the
 * outcome through Read and Exists; the destructor clears the directory away. CapturedLines
 * collects what goes to the System stream, and FileLine builds the text such a line has to equal.
 */
#pragma once
// The File builtins' tests: a temporary folder of their own, files written and read back as bytes, and
// the System stream's lines captured.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"

namespace vn::scripting::testing {

class CapturedLines final : public base::IDiagnosticPrinter {
public:
    // Lines of other streams are dropped, so a test can compare the whole vector.
    void Print(int stream, std::u16string_view line) override {
        if (stream == base::kSystemStream) lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;
};

// The System line a file message gives.
inline std::u16string FileLine(base::StringId id, std::u16string_view first, std::u16string_view second = {}) {
    return base::FormatMessageText(base::LoadLocalizedString(id), {std::u16string(first), std::u16string(second)});
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        // A random part: the shards of one test program run at once, in the same temporary folder.
        static std::atomic<int> counter{0};
        // The counter keeps two folders of one process apart even if the random number repeats.
        path_ = std::filesystem::temp_directory_path() /
                ("vn-file-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        // Owner rights come back first: a read-only entry left by a test could block the removal.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would have a second destructor removing the same directory.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path Native(std::string_view name) const { return path_ / std::filesystem::path(name); }
    std::u16string Path(std::string_view name = {}) const {
        // Joining an empty name would leave a trailing separator, so the folder's own path is
        // returned untouched.
        return name.empty() ? path_.u16string() : Native(name).u16string();
    }

    void Write(std::string_view name, std::string_view bytes) const {
        // Binary mode keeps "\r\n" and "\n" exactly as given. The parent folder has to exist
        // already, because a stream creates none.
        std::ofstream file(Native(name), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(std::string_view name) const {
        // A missing file reads as empty text, so use Exists to tell the two apart.
        std::ifstream file(Native(name), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }
    bool Exists(std::string_view name) const { return std::filesystem::exists(Native(name)); }

private:
    std::filesystem::path path_;
};

}  // namespace vn::scripting::testing
