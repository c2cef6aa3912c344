#pragma once
// The file-system calls of the File builtins, as one thin layer: Win32 in Windows builds, a POSIX
// stand-in natively so that the handlers and their tests run under the sanitizers. Failures are
// values; nothing here logs. Paths go to the platform as the script gave them (a path longer than the
// plain limit gets the long form).
//
// Thread: any; each call keeps nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vn::scripting {

// What is at a path, following symbolic links. NotFound only for the errors that mean "nothing
// there"; any other failed query (access denied, a sharing or device error) is Undetermined.
enum class PathStatus : std::uint8_t { RegularFile, Folder, Other, NotFound, Undetermined };

PathStatus QueryPathStatus(std::u16string_view path);

// The Win32 errors that mean nothing is at a path: file or path not found, bad or deleted network
// name, invalid name, bad path name, and "not a folder" (a path through a file).
bool IsNotFoundError(std::uint32_t win32Error);

inline bool SomethingExists(PathStatus status) {
    return status != PathStatus::NotFound && status != PathStatus::Undetermined;
}

// A file opened for binary reading, read in order. Read gives 0 at the end or after a read error.
class IChunkSource {
public:
    virtual ~IChunkSource() = default;
    virtual std::size_t Read(char* buffer, std::size_t capacity) = 0;
};

// Bytes already in memory, served as a file would serve them; they must outlive the source.
class MemoryChunkSource final : public IChunkSource {
public:
    explicit MemoryChunkSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t capacity) override {
        const std::size_t n = capacity < bytes_.size() - at_ ? capacity : bytes_.size() - at_;
        bytes_.copy(buffer, n, at_);
        at_ += n;
        return n;
    }
    std::size_t BytesRead() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Nothing when the file cannot be opened.
std::unique_ptr<IChunkSource> OpenFileForReading(std::u16string_view path);

enum class [[nodiscard]] ReadAllOutcome : std::uint8_t { Read, OpenFailed, TooLarge };

// The whole file, when it holds at most maxBytes; a larger file is not read.
ReadAllOutcome ReadAllFileBytes(std::u16string_view path, std::uint64_t maxBytes, std::string& bytes);

// Writes the bytes, truncating the file or at its end; a missing file is created, a missing folder is
// not. True only when the open, every write and the close succeeded.
bool WriteFileBytes(std::u16string_view path, std::string_view bytes, bool append);

enum class [[nodiscard]] CreateOutcome : std::uint8_t { Created, AlreadyExists, Failed };

// A new file holding the bytes; never opens one that exists (created since the caller looked, too).
CreateOutcome CreateNewFile(std::u16string_view path, std::string_view bytes);

enum class [[nodiscard]] ContentReplaceOutcome : std::uint8_t { Replaced, ReadOnly, Failed };

// The whole content of an existing file replaced in one rename of a complete temporary file beside
// the file a link finally names, so a failure leaves the old content; the file keeps its attributes
// and creation time. A read-only file is refused.
ContentReplaceOutcome ReplaceFileContent(std::u16string_view path, std::string_view bytes);

// Whether both paths can be opened and name one file (same volume and file id).
bool AreSameFile(std::u16string_view first, std::u16string_view second);

bool IsReadOnlyFile(std::u16string_view path);

bool CopyFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite);
// Moves (copying across volumes, written through); replaces an existing file only with overwrite.
bool MoveFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite);
// Renames without replacing and without copying.
bool RenameFileTo(std::u16string_view from, std::u16string_view to);

// Deletes the file (a link itself, not its target) for good, read-only or not. Where the file system
// cannot ignore the read-only attribute, it is cleared first and put back when the delete fails.
bool DeleteFileForGood(std::u16string_view path);

struct FileAttributeData {
    bool isFolder = false;
    std::uint64_t size = 0;
    std::uint64_t creationTime = 0;   // file times: 100 ns units since 1601, UTC
    std::uint64_t lastWriteTime = 0;
};
std::optional<FileAttributeData> GetFileAttributeData(std::u16string_view path);

// The fixed version information's two versions, each as the most and least significant 32 bits.
struct FileVersionWords {
    std::uint32_t fileMs = 0, fileLs = 0, productMs = 0, productLs = 0;
};
std::optional<FileVersionWords> ReadFileVersionWords(std::u16string_view path);

// Staged failures for tests, at the points where the platform fails too rarely to test for real. Off
// unless a test sets one; each layer checks it at the named step.
enum class FileFault : std::uint8_t {
    None,
    UndeterminedStatus,    // every status query fails with access denied
    WriteFailsPartWay,     // a write stops after half of the bytes
    FileMadeBeforeCreate,  // another program creates the file between the query and the create
    FallbackDeleteFails,   // the ignore-read-only delete is unsupported and the ordinary one fails
    DeletePending,         // a file deleted from a folder stays in it for 100 ms (another program has it open)
};
FileFault ActiveFileFault();
class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFault fault);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

}  // namespace vn::scripting
