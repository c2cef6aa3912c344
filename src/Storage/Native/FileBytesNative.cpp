// The native build's file operations for the protected-file code, over std::filesystem; the atomic
// write goes through a temporary file beside the target and one rename, as the program's writer does.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Storage/Protection/FileBytes.h"

namespace vn::config {
namespace {

std::filesystem::path PathOf(std::u16string_view path) { return std::filesystem::path(std::u16string(path)); }

// Without a buffer of its own: the library's is a heap block that holds the bytes passing through (a
// text about to be protected, or one just decrypted) and goes back to the allocator unwiped when the
// stream closes. Unbuffered, they move straight between the file and the caller's buffer, which the
// callers that handle secrets wipe.
template <typename Stream>
void OpenUnbuffered(Stream& stream, const std::filesystem::path& path, std::ios::openmode mode) {
    stream.rdbuf()->pubsetbuf(nullptr, 0);  // before open, or it does nothing
    stream.open(path, mode);
}

}  // namespace

FileProbe ProbeFileBytes(std::u16string_view path) {
    FileProbe probe;
    std::error_code error;
    const auto status = std::filesystem::status(PathOf(path), error);
    if (error) {
        probe.state = error == std::errc::no_such_file_or_directory ? FileProbeState::Missing : FileProbeState::Failed;
        return probe;
    }
    if (!std::filesystem::exists(status)) {
        probe.state = FileProbeState::Missing;
        return probe;
    }
    probe.state = FileProbeState::Exists;
    probe.isDirectory = std::filesystem::is_directory(status);
    if (!probe.isDirectory) {
        const auto size = std::filesystem::file_size(PathOf(path), error);
        if (error) probe.state = FileProbeState::Failed;
        else probe.size = size;
        const auto written = std::filesystem::last_write_time(PathOf(path), error);
        if (!error) probe.lastWriteTime = static_cast<std::uint64_t>(written.time_since_epoch().count());
    }
    return probe;
}

FileBytes ReadFileBytes(std::u16string_view path, std::uint64_t maxBytes) {
    FileBytes result;
    std::ifstream in;
    OpenUnbuffered(in, PathOf(path), std::ios::binary);
    if (!in) return result;
    std::error_code error;
    const auto size = std::filesystem::file_size(PathOf(path), error);
    if (error) {
        result.outcome = FileBytesOutcome::ReadFailed;
        return result;
    }
    if (size > maxBytes) {
        result.outcome = FileBytesOutcome::TooLarge;
        return result;
    }
    result.bytes.resize(size);
    in.read(result.bytes.data(), static_cast<std::streamsize>(size));
    result.outcome = static_cast<std::uint64_t>(in.gcount()) == size ? FileBytesOutcome::Read : FileBytesOutcome::ReadFailed;
    return result;
}

std::optional<std::string> ReadFileStartBytes(std::u16string_view path, std::size_t count) {
    std::ifstream in;
    OpenUnbuffered(in, PathOf(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

bool WriteFileBytesAtomically(std::u16string_view path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path target = PathOf(path);
    std::error_code error;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    std::filesystem::path temporary = target;
    temporary += ".write-tmp" + std::to_string(counter++);
    {
        std::ofstream out;
        OpenUnbuffered(out, temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (!error) return true;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

bool DeleteFileBytes(std::u16string_view path) {
    std::error_code error;
    std::filesystem::remove(PathOf(path), error);
    return !error;
}

bool RenameFileWithoutReplacing(std::u16string_view from, std::u16string_view to) {
    std::error_code error;
    if (std::filesystem::exists(PathOf(to), error) || error) return false;
    std::filesystem::rename(PathOf(from), PathOf(to), error);
    return !error;
}

LocalTimeStamp LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace vn::config
