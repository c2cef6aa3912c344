/*
 * Wraps the Win32 file calls in functions that take UTF-16 paths and return plain values. Paths
 * pass through Win32Path on the way to a system call, so the length rule sits in one place. The
 * two readers open with full sharing, so they do not stop other programs from writing, renaming or
 * deleting the file, and they must cope with a size that changes meanwhile. Nothing is kept
 * between calls; handles belong to UniqueFile and close on each return path.
 */
#include "Storage/Win32/FileSystem.h"

#include <windows.h>

#include <algorithm>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"

namespace vn::config {
namespace {

using base::UniqueFile;

// One ReadFile call moves at most this much; files are read in pieces of it.
constexpr DWORD kReadChunk = 1u << 20;

}  // namespace

std::wstring Win32Path(std::u16string_view path, std::size_t longestPlain) {
    return base::ToWide(ExtendedLengthPath(path, longestPlain));
}

FileProbe ProbeFile(std::u16string_view path) {
    FileProbe probe;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data)) {
        probe.error = ::GetLastError();
        probe.state = ProbeStateForError(probe.error);
        return probe;
    }
    probe.state = FileProbeState::Exists;
    probe.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Win32 gives size and time as 32-bit halves. The high half is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined. High 1 and low 5 give 4294967301.
    probe.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    probe.lastWriteTime =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return probe;
}

FileReadResult ReadWholeFile(std::u16string_view path, std::uint64_t maxBytes) {
    FileReadResult result;
    UniqueFile file(::CreateFileW(Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        result.error = ::GetLastError();
        result.outcome = FileReadOutcome::OpenFailed;
        return result;
    }
    LARGE_INTEGER size{};
    // The size is just a hint for the reservation. If it cannot be had, or the file grows
    // afterwards, the loop below still reads to the real end.
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0)
        result.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), maxBytes + 1)));
    for (;;) {
        // One byte beyond the cap is enough to tell that the file is too large.
        const std::uint64_t room = maxBytes + 1 - result.bytes.size();
        // Room is at least 1 here, because a pass that ends above maxBytes returns. So a read of 0
        // bytes can only mean the end of the file. With a cap of 10 and a file of 25 bytes, 11 are
        // asked for and 11 > 10 gives TooLarge.
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(room, kReadChunk));
        const std::size_t at = result.bytes.size();
        result.bytes.resize(at + want);
        DWORD got = 0;
        if (!::ReadFile(file.Get(), result.bytes.data() + at, want, &got, nullptr)) {
            result.error = ::GetLastError();
            // Bytes from earlier pieces are dropped, so a caller never sees part of a file as its
            // content.
            result.bytes.clear();
            result.outcome = FileReadOutcome::ReadFailed;
            return result;
        }
        // Cuts off the zeros that resize added beyond what ReadFile delivered; the next piece
        // starts at this size.
        result.bytes.resize(at + got);
        // A file of exactly maxBytes passes: the next round asks for one more byte, gets none and
        // ends the loop.
        if (result.bytes.size() > maxBytes) {
            result.bytes.clear();
            result.outcome = FileReadOutcome::TooLarge;
            return result;
        }
        if (got == 0) break;
    }
    result.outcome = FileReadOutcome::Read;
    return result;
}

std::optional<std::string> ReadFileStart(std::u16string_view path, std::size_t count) {
    UniqueFile file(::CreateFileW(Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    // A count above kReadChunk is cut to it, so the result holds at most 1 MiB whatever is asked
    // for.
    std::string bytes(std::min<std::size_t>(count, kReadChunk), '\0');
    std::size_t have = 0;
    // ReadFile may deliver less than asked, so reading goes on until the buffer is full or the
    // file ends. For a count of 16 and a file of 5 bytes, the resize below leaves 5.
    while (have < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), bytes.data() + have, static_cast<DWORD>(bytes.size() - have), &got, nullptr))
            return std::nullopt;
        if (got == 0) break;
        have += got;
    }
    bytes.resize(have);
    return bytes;
}

// Works from the wanted folder upwards by recursion, then creates folders on the way back down,
// ancestors first. An existing file of that name gives false.
bool CreateFolderChain(std::u16string_view folder) {
    if (folder.empty()) return true;
    const FileProbe probe = ProbeFile(folder);
    if (probe.state == FileProbeState::Exists) return probe.isDirectory;
    const std::u16string_view parent = ParentPath(folder);
    // The parent must be shorter than the folder, which guarantees that the recursion ends. Its
    // result is ignored because CreateDirectoryW below fails anyway when the parent is absent.
    if (!parent.empty() && parent.size() < folder.size()) CreateFolderChain(parent);
    // CreateDirectoryW has a lower limit for plain paths than the file calls, hence the separate
    // length.
    if (::CreateDirectoryW(Win32Path(folder, kLongestPlainFolderPath).c_str(), nullptr)) return true;
    // The folder may have been made by someone else since the probe; that is success too.
    return ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::uint32_t RenameWithoutReplacing(std::u16string_view from, std::u16string_view to) {
    // With no flags, MoveFileExW fails when the target exists and does not fall back to copying to
    // another volume.
    if (::MoveFileExW(Win32Path(from).c_str(), Win32Path(to).c_str(), 0)) return 0;
    const DWORD error = ::GetLastError();
    // Zero means success to callers, so a failure that left no error code is reported as a general
    // one.
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

bool AreSameExistingFile(std::u16string_view first, std::u16string_view second) {
    const auto identify = [](std::u16string_view path) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
        // No access rights are needed to query the identity, and backup semantics let a folder be
        // opened as well. An identity that cannot be had makes the comparison false, so two
        // missing paths are not the same file.
        UniqueFile file(::CreateFileW(Win32Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file) return std::nullopt;
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
        return information;
    };
    const auto a = identify(first);
    const auto b = identify(second);
    return a && b && a->dwVolumeSerialNumber == b->dwVolumeSerialNumber && a->nFileIndexHigh == b->nFileIndexHigh &&
           a->nFileIndexLow == b->nFileIndexLow;
}

std::optional<std::uint64_t> LastWriteTime(std::u16string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

LocalTimeStamp CurrentLocalTimeStamp() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace vn::config
