// The file layer on Win32. Paths go through the storage layer's long-path form, so a path past the
// plain limit works as a short one does.
#include <windows.h>

#include <climits>
#include <vector>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Builtins/File/FileOperations.h"
#include "Builtins/File/PathParts.h"
#include "Storage/Win32/AtomicFileWriter.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::scripting {
namespace {

using base::UniqueFile;

std::wstring PathFor(std::u16string_view path) { return config::Win32Path(path); }

std::uint64_t Join(DWORD high, DWORD low) { return static_cast<std::uint64_t>(high) << 32 | low; }
std::uint64_t FileTimeValue(const FILETIME& time) { return Join(time.dwHighDateTime, time.dwLowDateTime); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kMaxWriteChunk = static_cast<std::size_t>(INT_MAX);

bool WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t limit = bytes.size();
    if (ActiveFileFault() == FileFault::WriteFailsPartWay) limit /= 2;
    std::size_t at = 0;
    while (at < limit) {
        const DWORD want = static_cast<DWORD>(std::min(limit - at, kMaxWriteChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, want, &written, nullptr) || written != want) return false;
        at += written;
    }
    return limit == bytes.size();
}

// The close's own answer: a failed close can lose what was written.
bool Close(UniqueFile& file) { return ::CloseHandle(file.Release()) != FALSE; }

class FileChunkSource final : public IChunkSource {
public:
    explicit FileChunkSource(UniqueFile file) : file_(std::move(file)) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min(capacity, kMaxWriteChunk));
        if (!::ReadFile(file_.Get(), buffer, want, &got, nullptr)) return 0;
        return got;
    }

private:
    UniqueFile file_;
};

UniqueFile OpenForAttributes(std::u16string_view path, DWORD access = FILE_READ_ATTRIBUTES, DWORD flags = 0) {
    return UniqueFile(::CreateFileW(PathFor(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// FileDispositionInfoEx and its flags, which older headers lack.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionInfoEx {
    DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;

bool SetAttributesOf(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

}  // namespace

PathStatus QueryPathStatus(std::u16string_view path) {
    if (ActiveFileFault() == FileFault::UndeterminedStatus) return PathStatus::Undetermined;
    // Opening follows symbolic links to what they name; the attribute query alone would describe the link.
    const UniqueFile file = OpenForAttributes(path);
    if (!file) {
        const DWORD error = ::GetLastError();
        return IsNotFoundError(error) ? PathStatus::NotFound : PathStatus::Undetermined;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info)) {
        // A device or a pipe has no file information; the type tells it apart.
        return ::GetFileType(file.Get()) == FILE_TYPE_DISK ? PathStatus::Undetermined : PathStatus::Other;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathStatus::Folder;
    return ::GetFileType(file.Get()) == FILE_TYPE_DISK ? PathStatus::RegularFile : PathStatus::Other;
}

std::unique_ptr<IChunkSource> OpenFileForReading(std::u16string_view path) {
    UniqueFile file(::CreateFileW(PathFor(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return nullptr;
    return std::make_unique<FileChunkSource>(std::move(file));
}

ReadAllOutcome ReadAllFileBytes(std::u16string_view path, std::uint64_t maxBytes, std::string& bytes) {
    UniqueFile file(::CreateFileW(PathFor(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return ReadAllOutcome::OpenFailed;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.Get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        return ReadAllOutcome::TooLarge;  // not read at all
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(std::max<LONGLONG>(size.QuadPart, 0)));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) break;
        if (bytes.size() + got > maxBytes) return ReadAllOutcome::TooLarge;  // it grew meanwhile
        bytes.append(buffer.data(), got);
    }
    return ReadAllOutcome::Read;
}

bool WriteFileBytes(std::u16string_view path, std::string_view bytes, bool append) {
    UniqueFile file(::CreateFileW(PathFor(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const bool written = WriteAll(file.Get(), bytes);
    return Close(file) && written;
}

CreateOutcome CreateNewFile(std::u16string_view path, std::string_view bytes) {
    const std::wstring native = PathFor(path);
    if (ActiveFileFault() == FileFault::FileMadeBeforeCreate) {
        UniqueFile other(::CreateFileW(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
        (void)WriteAll(other.Get(), "another program's");
    }
    UniqueFile file(::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateOutcome::AlreadyExists
                                                                           : CreateOutcome::Failed;
    }
    const bool written = WriteAll(file.Get(), bytes);
    return Close(file) && written ? CreateOutcome::Created : CreateOutcome::Failed;
}

ContentReplaceOutcome ReplaceFileContent(std::u16string_view path, std::string_view bytes) {
    BY_HANDLE_FILE_INFORMATION info{};
    std::u16string target(path);
    {
        const UniqueFile file = OpenForAttributes(path);
        if (!file || !::GetFileInformationByHandle(file.Get(), &info)) return ContentReplaceOutcome::Failed;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return ContentReplaceOutcome::ReadOnly;
        // The temporary file goes beside the file a link finally names, so the rename replaces that file
        // and not the link.
        std::vector<wchar_t> final(MAX_PATH);
        DWORD length = ::GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length >= final.size()) {
            final.resize(length + 1);
            length = ::GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        }
        if (length > 0 && length < final.size()) target = base::ToUtf16(std::wstring_view(final.data(), length));
    }
    if (!config::WriteFileAtomically(target, bytes)) return ContentReplaceOutcome::Failed;
    // The new file is the old one to everyone who looks: the same attributes and creation time. The
    // content is in place either way, so these are best effort.
    const UniqueFile written = OpenForAttributes(target, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (written) {
        FILE_BASIC_INFO basic{};
        basic.CreationTime.LowPart = info.ftCreationTime.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(info.ftCreationTime.dwHighDateTime);
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD kept = info.dwFileAttributes & kKept;
        basic.FileAttributes = kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
        (void)::SetFileInformationByHandle(written.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    return ContentReplaceOutcome::Replaced;
}

bool AreSameFile(std::u16string_view first, std::u16string_view second) {
    return config::AreSameExistingFile(first, second);
}

bool IsReadOnlyFile(std::u16string_view path) {
    const DWORD attributes = ::GetFileAttributesW(PathFor(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite) {
    // CopyFileW rather than CopyFile2 (the same copy, the same fail-if-exists rule): Wine 8 exports
    // CopyFile2 as a stub that ends the process when called.
    return ::CopyFileW(PathFor(source).c_str(), PathFor(destination).c_str(), overwrite ? FALSE : TRUE) != FALSE;
}

namespace {

// The name the folder lists for the path's file, as stored.
std::wstring StoredName(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    ::FindClose(search);
    return found.cFileName;
}

// A move to the same file under another letter case must leave the new case. Windows renames in place;
// Wine reports success and keeps the old name, so the file goes through a name of its own in between.
bool Move(std::u16string_view source, std::u16string_view destination, DWORD flags) {
    const std::wstring from = PathFor(source), to = PathFor(destination);
    const bool caseOnly = from != to && config::AreSameExistingFile(source, destination);
    if (!::MoveFileExW(from.c_str(), to.c_str(), flags)) return false;
    if (!caseOnly) return true;
    const std::wstring wanted = base::ToWide(PathNamePart(destination));
    if (StoredName(to) == wanted) return true;
    const std::wstring between = to + L"." + std::to_wstring(::GetCurrentProcessId()) + L".case-tmp";
    if (!::MoveFileExW(to.c_str(), between.c_str(), 0)) return true;  // the old case stays; the file is there
    if (::MoveFileExW(between.c_str(), to.c_str(), 0)) return true;
    (void)::MoveFileExW(between.c_str(), from.c_str(), 0);  // back under its old name
    return false;
}

}  // namespace

bool MoveFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite) {
    DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (overwrite) flags |= MOVEFILE_REPLACE_EXISTING;
    return Move(source, destination, flags);
}

bool RenameFileTo(std::u16string_view from, std::u16string_view to) { return Move(from, to, 0); }

bool DeleteFileForGood(std::u16string_view path) {
    // The link itself, not what it names.
    const UniqueFile file = OpenForAttributes(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                              FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) return false;
    const bool staged = ActiveFileFault() == FileFault::FallbackDeleteFails;
    DispositionInfoEx ex{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    if (!staged && ::SetFileInformationByHandle(file.Get(), kFileDispositionInfoEx, &ex, sizeof ex)) return true;

    // The file system cannot ignore the read-only attribute: clear it for the ordinary delete, and put it
    // back when that fails too, so a file that stays keeps its protection.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic)) return false;
    const DWORD attributes = basic.FileAttributes;
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetAttributesOf(file.Get(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!staged && ::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition))
        return true;
    if (readOnly) (void)SetAttributesOf(file.Get(), attributes);
    return false;
}

std::optional<FileAttributeData> GetFileAttributeData(std::u16string_view path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(PathFor(path).c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
    FileAttributeData data;
    data.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    data.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    data.creationTime = FileTimeValue(info.ftCreationTime);
    data.lastWriteTime = FileTimeValue(info.ftLastWriteTime);
    return data;
}

std::optional<FileVersionWords> ReadFileVersionWords(std::u16string_view path) {
    const std::wstring native = PathFor(path);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(native.c_str(), &handle);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> buffer(size, 0);
    if (!::GetFileVersionInfoW(native.c_str(), 0, size, buffer.data())) return std::nullopt;
    void* root = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(buffer.data(), L"\\", &root, &length) || !root || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    return FileVersionWords{fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                            fixed->dwProductVersionLS};
}

}  // namespace vn::scripting
