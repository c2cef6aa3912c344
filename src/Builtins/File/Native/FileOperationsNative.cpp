// The native build's stand-in for the file layer: POSIX calls on the UTF-8 form of the path, so the
// File builtins and their tests run under the sanitizers. Windows-only facts have plain stand-ins: a
// file whose owner may not write it is read-only, the status-change time stands in for the creation
// time, and no file has a version resource.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "Base/Text/Utf.h"
#include "Builtins/File/FileOperations.h"

namespace vn::scripting {
namespace {

std::string Native(std::u16string_view path) { return base::Utf16ToUtf8(path); }

// Windows file times count steps of 100 ns from the start of 1601; this is that count at the start
// of 1970, where Unix time begins.
constexpr std::uint64_t kUnixEpochInFileTime = 116'444'736'000'000'000ull;

// One second is 10,000,000 steps and 100 ns is one, so tv_sec 1 with tv_nsec 250 gives the epoch
// plus 10,000,002; the odd 50 ns are dropped. A time before 1970 has a negative tv_sec, which
// wraps as unsigned and still adds up to the right earlier value.
std::uint64_t FileTimeOf(const timespec& time) {
    return kUnixEpochInFileTime + static_cast<std::uint64_t>(time.tv_sec) * 10'000'000ull +
           static_cast<std::uint64_t>(time.tv_nsec) / 100;
}

// Owns one open descriptor and closes it on every way out of a scope. Copying is deleted because
// two owners would close the same number twice. A negative value means nothing is open.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // The close's own result: a failed close can lose written data.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    // Is -1 after Close, so the destructor does not close the number a second time, when another
    // open may already have been given it.
    int fd_;
};

// A write may take fewer bytes than asked, so the loop goes on from where the last one ended.
// Under the part-way fault 10 bytes become a limit of 5: those 5 are really written, then the
// result is false. Empty input writes nothing and succeeds, even under the fault.
bool WriteAll(int fd, std::string_view bytes) {
    std::size_t limit = bytes.size();
    if (ActiveFileFault() == FileFault::WriteFailsPartWay) limit /= 2;
    std::size_t at = 0;
    while (at < limit) {
        const ssize_t n = ::write(fd, bytes.data() + at, limit - at);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 counts as a failure too; going round again could loop without progress.
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return limit == bytes.size();
}

class FileChunkSource final : public IChunkSource {
public:
    explicit FileChunkSource(int fd) : fd_(fd) {}
    // A read interrupted by a signal is tried again. The result 0 stands for the end of the file
    // and for a read error alike, so callers just stop there.
    std::size_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t n = ::read(fd_.Get(), buffer, capacity);
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

private:
    Descriptor fd_;
};

// Keeps the temporary names of one process apart, also when several threads replace files at once;
// the process id in the name keeps processes apart.
std::atomic<unsigned> g_temporaryCounter{0};

}  // namespace

// stat follows symbolic links, so a link to a file is a RegularFile and a link whose target is
// gone is NotFound.
PathStatus QueryPathStatus(std::u16string_view path) {
    if (ActiveFileFault() == FileFault::UndeterminedStatus) return PathStatus::Undetermined;
    struct stat info {};
    if (::stat(Native(path).c_str(), &info) != 0) {
        // These three prove that nothing is there: a missing part, a parent that is no folder, a
        // name too long to exist. Other errors, such as a refused search of a folder, leave the
        // question open.
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? PathStatus::NotFound
                                                                          : PathStatus::Undetermined;
    }
    if (S_ISREG(info.st_mode)) return PathStatus::RegularFile;
    if (S_ISDIR(info.st_mode)) return PathStatus::Folder;
    return PathStatus::Other;
}

std::unique_ptr<IChunkSource> OpenFileForReading(std::u16string_view path) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<FileChunkSource>(fd);
}

ReadAllOutcome ReadAllFileBytes(std::u16string_view path, std::uint64_t maxBytes, std::string& bytes) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadAllOutcome::OpenFailed;
    // The source owns fd from here on, so the returns below need no close of their own.
    FileChunkSource source(fd);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return ReadAllOutcome::TooLarge;  // not read at all
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (const std::size_t got = source.Read(buffer, sizeof buffer)) {
        // The size from fstat is no promise: the file can grow while it is read. With a limit of
        // 100,000, a first chunk of 65,536 is kept and a second full one is refused, leaving the
        // first in bytes.
        if (bytes.size() + got > maxBytes) return ReadAllOutcome::TooLarge;
        bytes.append(buffer, got);
    }
    return ReadAllOutcome::Read;
}

bool WriteFileBytes(std::u16string_view path, std::string_view bytes, bool append) {
    // With O_TRUNC the old content is gone as soon as the open succeeds, before a byte is written.
    // The mode counts only when the file is created, and the umask still narrows it.
    Descriptor fd(::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644));
    if (!fd) return false;
    const bool written = WriteAll(fd.Get(), bytes);
    return fd.Close() && written;
}

CreateOutcome CreateNewFile(std::u16string_view path, std::string_view bytes) {
    const std::string native = Native(path);
    // Plays another program that makes the file just before the exclusive open, which then has to
    // answer AlreadyExists.
    if (ActiveFileFault() == FileFault::FileMadeBeforeCreate) {
        Descriptor other(::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        (void)WriteAll(other.Get(), "another program's");
    }
    // O_EXCL makes the test for an existing file and the creation one step, so no other program's
    // file can be overwritten between the two.
    Descriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) return errno == EEXIST ? CreateOutcome::AlreadyExists : CreateOutcome::Failed;
    const bool written = WriteAll(fd.Get(), bytes);
    return fd.Close() && written ? CreateOutcome::Created : CreateOutcome::Failed;
}

// Writes the new content to a temporary file beside the target and renames it over the target.
// Until the rename the old content is untouched, and a reader opening the path finds either the
// old file or the complete new one.
ContentReplaceOutcome ReplaceFileContent(std::u16string_view path, std::string_view bytes) {
    char resolved[PATH_MAX];
    // Links are resolved first, since a rename onto a link would replace the link and not the file
    // behind it. This also fails when there is no file to replace.
    if (!::realpath(Native(path).c_str(), resolved)) return ContentReplaceOutcome::Failed;
    const std::string target = resolved;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return ContentReplaceOutcome::Failed;
    // Has to be asked here: rename needs write permission on the folder, not on the file, so it
    // would replace a read-only file.
    if ((info.st_mode & S_IWUSR) == 0) return ContentReplaceOutcome::ReadOnly;
    // The name extends the full target path, which keeps the file in the same folder and so on the
    // same file system; rename cannot cross from one to another.
    const std::string temporary =
        target + "." + std::to_string(::getpid()) + "-" + std::to_string(g_temporaryCounter++) + ".write-tmp";
    {
        Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
        if (!fd) return ContentReplaceOutcome::Failed;
        // The data is forced to disk before the rename, so that after a crash the name does not
        // lead to content that was never stored.
        const bool written = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
        // Close stands first so that it runs whether or not the write succeeded.
        if (!fd.Close() || !written) {
            ::unlink(temporary.c_str());
            return ContentReplaceOutcome::Failed;
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ContentReplaceOutcome::Failed;
    }
    return ContentReplaceOutcome::Replaced;
}

// Device and inode together identify a file, so two hard links, or a link and its target, are the
// same. If either path cannot be examined the answer is false.
bool AreSameFile(std::u16string_view first, std::u16string_view second) {
    struct stat a {}, b {};
    return ::stat(Native(first).c_str(), &a) == 0 && ::stat(Native(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool IsReadOnlyFile(std::u16string_view path) {
    struct stat info {};
    return ::stat(Native(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

bool CopyFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite) {
    std::string bytes;
    // The whole content is in memory before the destination is opened, so copying a file onto
    // itself does not truncate it before it is read.
    if (ReadAllFileBytes(source, UINT64_MAX, bytes) != ReadAllOutcome::Read) return false;
    if (!overwrite) return CreateNewFile(destination, bytes) == CreateOutcome::Created;
    if (IsReadOnlyFile(destination)) return false;  // as Windows refuses
    return WriteFileBytes(destination, bytes, false);
}

bool MoveFileTo(std::u16string_view source, std::u16string_view destination, bool overwrite) {
    const std::string from = Native(source), to = Native(destination);
    // rename replaces an existing destination without asking, hence the test. A destination that
    // is the source itself passes, such as a change of letter case on a file system that ignores
    // case.
    if (!overwrite && !AreSameFile(source, destination) && ::access(to.c_str(), F_OK) == 0) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameFileTo(std::u16string_view from, std::u16string_view to) { return MoveFileTo(from, to, false); }

bool DeleteFileForGood(std::u16string_view path) {
    const std::string native = Native(path);
    if (ActiveFileFault() == FileFault::FallbackDeleteFails) {
        // The read-only mark is cleared for the fallback, which fails; the mark is put back.
        struct stat info {};
        // The mode is read first because the second chmod restores it: 0444 becomes 0644 and then
        // 0444 again.
        if (::stat(native.c_str(), &info) != 0) return false;
        ::chmod(native.c_str(), info.st_mode | S_IWUSR);
        ::chmod(native.c_str(), info.st_mode & 07777);
        return false;
    }
    return ::unlink(native.c_str()) == 0;
}

std::optional<FileAttributeData> GetFileAttributeData(std::u16string_view path) {
    struct stat info {};
    if (::stat(Native(path).c_str(), &info) != 0) return std::nullopt;
    FileAttributeData data;
    data.isFolder = S_ISDIR(info.st_mode);
    data.size = static_cast<std::uint64_t>(info.st_size);
    data.creationTime = FileTimeOf(info.st_ctim);
    data.lastWriteTime = FileTimeOf(info.st_mtim);
    return data;
}

std::optional<FileVersionWords> ReadFileVersionWords(std::u16string_view) { return std::nullopt; }

}  // namespace vn::scripting
