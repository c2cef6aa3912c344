#include "Storage/Win32/AtomicFileWriter.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

#include "Base/Win32/UniqueHandle.h"
#include "Base/Win32/WideText.h"
#include "Storage/ConfigPaths.h"
#include "Storage/Win32/FileSystem.h"

namespace vn::config {
namespace {

std::atomic<std::uint32_t> g_writeCounter{0};

// The largest amount one WriteFile call is asked for: the largest signed 32-bit value, so anything under
// 2 GiB goes in one call.
constexpr std::size_t kMaxWriteChunk = static_cast<std::size_t>(INT_MAX);

// A target that someone is reading at that moment (a virus scanner, an editor, the configuration window,
// this program's own look at the redirect stub) cannot be replaced; such a hold is short, so the rename
// is tried a few more times before the save counts as failed and the new state is lost.
constexpr int kRenameAttempts = 10;
constexpr DWORD kRenameRetryMilliseconds = 20;

bool WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min(bytes.size() - at, kMaxWriteChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + at, want, &written, nullptr) || written != want) return false;
        at += written;
    }
    return true;
}

enum class FinalRename : std::uint8_t { Replace, ReplaceNoFlush, CreateOnly };

bool WriteThroughTemporary(std::u16string_view target, std::string_view bytes, FinalRename rename) {
    const bool noFlush = rename == FinalRename::ReplaceNoFlush;
    const std::u16string_view folder = ParentPath(target);
    if (!folder.empty()) CreateFolderChain(folder);  // a failure shows in the create below

    const std::uint32_t counter = g_writeCounter.fetch_add(1);
    const std::wstring temporary = Win32Path(AtomicTemporaryName(target, ::GetCurrentProcessId(), counter));
    const std::wstring targetPath = Win32Path(target);

    bool written = false;
    {
        base::UniqueFile file(
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;  // nothing was created
        written = WriteAll(file.Get(), bytes) && (noFlush || ::FlushFileBuffers(file.Get()));
    }
    if (written) {
        // One rename puts the new file in place. ReplaceFileW is not one step everywhere: Wine moves the
        // old file to a name of its own and deletes it before it moves the new one in, so a process
        // killed in between leaves no configuration at all, and a failed call leaves that name behind.
        // A new file is renamed without replacing: whatever is there by then (another program's save, a
        // file that only looked absent) wins, and the rename is not tried again.
        DWORD moveFlags = noFlush ? 0 : MOVEFILE_WRITE_THROUGH;
        if (rename != FinalRename::CreateOnly) moveFlags |= MOVEFILE_REPLACE_EXISTING;
        const int attempts = rename == FinalRename::CreateOnly ? 1 : kRenameAttempts;
        for (int attempt = 1;; ++attempt) {
            if (::MoveFileExW(temporary.c_str(), targetPath.c_str(), moveFlags)) return true;
            const DWORD error = ::GetLastError();
            const bool heldOpen =
                error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
            if (!heldOpen || attempt >= attempts) break;
            ::Sleep(kRenameRetryMilliseconds);
        }
    }
    ::DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace

std::uint32_t PeekAtomicWriteCounter() { return g_writeCounter.load(); }

bool WriteFileAtomically(std::u16string_view target, std::string_view bytes, bool noFlush) {
    return WriteThroughTemporary(target, bytes, noFlush ? FinalRename::ReplaceNoFlush : FinalRename::Replace);
}

bool CreateFileAtomically(std::u16string_view target, std::string_view bytes) {
    return WriteThroughTemporary(target, bytes, FinalRename::CreateOnly);
}

std::size_t SweepLeftoverTemporaryFiles(std::u16string_view folder) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const ULONGLONG processStart = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;

    struct FindTraits : base::ClosedBy<HANDLE, &::FindClose> {
        static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    };
    // The writer's temporaries, and the edit session's snapshots: a plain copy left by a crash would
    // outlive a later protection of config.toml.
    std::size_t removed = 0;
    const struct {
        std::u16string_view pattern;
        bool (*matches)(std::u16string_view);
    } kinds[] = {{u"*.write-tmp", IsAtomicTemporaryName}, {u"*.bak", IsSessionSnapshotName}};
    for (const auto& kind : kinds) {
        WIN32_FIND_DATAW found{};
        const base::Unique<FindTraits> search(::FindFirstFileExW(Win32Path(JoinPath(folder, kind.pattern)).c_str(),
                                                                FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
        if (!search) continue;
        do {
            const std::u16string name = base::ToUtf16(found.cFileName);
            const ULONGLONG written =
                (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !kind.matches(name) || written >= processStart) continue;
            if (::DeleteFileW(Win32Path(JoinPath(folder, name)).c_str())) ++removed;
        } while (::FindNextFileW(search.Get(), &found));
    }
    return removed;
}

}  // namespace vn::config
