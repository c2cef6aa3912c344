#pragma once
// The state of the configuration window's edit session: the texts going down to it and up from it in
// chunks, the autocorrect list it may edit beside config.toml, and what the session knew of the files
// when it opened. Texts and passwords here are the user's secrets: every buffer is overwritten with zeros
// before its memory is released.
//
// Thread: the control channel's server thread, except the members marked otherwise.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "Storage/SecurePasswordBuffer.h"

namespace vn::app::control {

inline constexpr std::size_t kMaxTransferBytes = 8388608;  // 8 MiB, a whole text either way
inline constexpr std::size_t kMaxChunkBytes = 32640;       // with the reply fields, one message
inline constexpr std::size_t kMaxPasswordUnits = 128;

// Zeroes, empties and releases the memory.
void ReleaseWiped(std::string& text) noexcept;
void ReleaseWiped(std::u16string& text) noexcept;

// A text on its way down (downloaded in chunks until its end was sent) and one on its way up (uploaded
// in order up to the announced size).
struct TransferBuffers {
    std::string downloadText;
    bool downloadReady = false;
    bool downloadFinished = false;
    std::string uploadText;
    std::uint32_t expectedSize = 0;
    bool uploadActive = false;

    TransferBuffers() = default;
    TransferBuffers(const TransferBuffers&) = delete;
    TransferBuffers& operator=(const TransferBuffers&) = delete;
    ~TransferBuffers() { Wipe(); }
    // Both texts wiped and every flag cleared.
    void Wipe() noexcept;
    // The upload restarts: its text wiped and released, then, unless the size is above 8 MiB (false),
    // reserved once, so that appending up to the size never moves the text and leaves no copy behind.
    bool BeginUpload(std::uint32_t size);
    // The download, once its last chunk went out: wiped and no longer ready.
    void WipeFinishedDownload() noexcept;
};

// What a file was: its last-write time and whether it existed. Two missing files are equal.
struct FileStamp {
    std::uint64_t lastWriteTime = 0;
    bool exists = false;
    bool operator==(const FileStamp& other) const noexcept {
        return exists == other.exists && (!exists || lastWriteTime == other.lastWriteTime);
    }
};

// The current stamp of a path; a file whose status cannot be read counts as missing.
FileStamp StampOf(std::u16string_view path);

// autocorrect.txt within the session: its text (the download), its staged replacement (the upload), the
// stamp it had when it was read or last written here, and the password that last opened or wrote it.
class ProtectedFileSession {
public:
    TransferBuffers transfer;
    std::u16string path;
    FileStamp stamp;
    bool open = false;
    bool readable = false;  // missing, or read with the password at hand
    config::SecurePasswordBuffer cachedPassword;

    // Reads the file with the password (none when empty) and stages its text for download.
    void Open(std::u16string_view filePath, std::u16string_view password);
    void Reset() noexcept;
    // Whether the password opens the file now (false when empty or the file is not protected); compared
    // with the cached one without early exit while the file is unchanged, else tried on the file.
    bool CheckPassword(std::u16string_view password) const;
    // 0, or 1 when the size is above 8 MiB.
    std::uint8_t BeginUpload(std::uint32_t size);
    // Writes the staged text: 0 written (the text goes to written), 1 no complete upload, 2 the file may
    // not be replaced, 3 the write failed.
    std::uint8_t Commit(std::u16string_view password, std::string& written);
    void WipeFinishedDownload() noexcept { transfer.WipeFinishedDownload(); }
    void WipeText() noexcept { transfer.Wipe(); }
};

// The program's own writes of the two files during a session, so that a commit can tell them from
// another program's change.
struct OwnWriteStamps {
    std::mutex mutex;
    std::uint64_t configTime = 0;  // config.toml's last-write time after the program wrote it
    bool configValid = false;
    FileStamp autocorrect;  // autocorrect.txt after a password operation rewrote it
    bool autocorrectValid = false;
};

struct ConfigEditSession {
    bool open = false;
    std::atomic<bool> openForMainThread{false};  // read by the main window's close handler
    std::u16string snapshotPath;                 // while a snapshot copy exists
    std::u16string configPath;
    std::uint64_t configTimeAtOpen = 0;
    std::uint64_t lastActivity = 0;  // tick count of the last session request
    TransferBuffers config;
    ProtectedFileSession protectedFile;
    config::SecurePasswordBuffer password;  // the one that opened a protected config.toml
    // As the opened (or last committed) text held them, for the three-way merge of a commit.
    std::u16string ahkPathAtOpen;
    std::int32_t systemMessageActionAtOpen = 0;
    std::int32_t userMessageActionAtOpen = 0;

    // Stores the password (empty: none) and zeroes the text handed in.
    void SetPassword(std::u16string& text);
};

// "<config path>.<braced GUID>.bak".
std::u16string MakeSessionSnapshotPath(std::u16string_view configPath, std::u16string_view bracedGuid);

}  // namespace vn::app::control
