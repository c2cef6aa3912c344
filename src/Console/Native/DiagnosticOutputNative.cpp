// The output streams' platform services in the native build: the C library's local time and the standard
// file system, enough for the portable logic's tests.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Base/Text/Utf.h"
#include "Console/DiagnosticOutput.h"

namespace vn::app {
namespace {

std::filesystem::path ToPath(std::u16string_view path) { return std::filesystem::path(base::Utf16ToUtf8(path)); }

}  // namespace

// Lines are printed from any thread, so localtime_r fills a local tm instead of the shared buffer
// that localtime returns.
std::u16string FormatOutputTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {};
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%x %X  ", &local);
    // strftime returns 0 when the text does not fit its 64 bytes; the stamp is then empty.
    if (length == 0) return {};
    return base::Utf8ToUtf16(std::string_view(text, length));
}

std::u16string TemporaryFolderForLogs() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return {};
    // Joining an empty name adds the trailing separator: /tmp becomes /tmp/, so a file name can be
    // appended directly.
    return base::Utf8ToUtf16((folder / "").string());
}

bool AppendBytesToFile(std::u16string_view path, std::string_view bytes) {
    // The app mode creates a missing file and puts the bytes after what is already there.
    std::ofstream file(ToPath(path), std::ios::binary | std::ios::app);
    if (!file) return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string ReadWholeFile(std::u16string_view path) {
    std::ifstream file(ToPath(path), std::ios::binary);
    if (!file) return {};
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void DeleteFileAt(std::u16string_view path) {
    // With an error code, remove does not throw on failure, and the outcome is dropped.
    std::error_code error;
    std::filesystem::remove(ToPath(path), error);
}

}  // namespace vn::app
