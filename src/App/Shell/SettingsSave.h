#pragma once
// Queued saves of the running configuration. Each change ends with a snapshot (the record, the file to
// write and a save generation) handed to the save queue, whose job writes it on a pool thread. Saves can
// overtake each other, and a loaded configuration can take over while a save still waits, so every
// snapshot carries a generation and a snapshot older than the last one written (or superseded) is never
// written: an older configuration never lands on a newer file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/ConfigStore.h"
#include "Storage/SecurePasswordBuffer.h"
#include "Settings/Settings.h"

namespace vn::app {

struct SettingsSnapshot {
    std::shared_ptr<const config::Settings> settings;
    std::u16string configFilePath;  // the file to write
    std::uint64_t saveGeneration = 0;
};

enum class QueuedConfigSaveOutcome : std::int32_t {
    Written = 0,
    Superseded = 1,   // a later snapshot was written, or a loaded configuration was applied since
    NoPassword = 2,   // the file is password-protected and no password that opens it is available
    WriteFailed = 3,
};

// The two counters: the next save generation and the written-generation mark. A snapshot's generation is
// unique and grows with the order in which snapshots are taken; the mark only grows.
// Thread: any (atomics).
class SaveGenerations {
public:
    // The generation of a new snapshot (the first of a run is 1).
    std::uint64_t Next();
    // The generation rule: true when a snapshot of this generation may be written, the mark then raised
    // to it; false when the mark is already beyond it.
    bool Claim(std::uint64_t generation);
    // Takes a generation for an event that supersedes every snapshot taken so far (a loaded configuration
    // applied, the files protected) and raises the mark to it.
    void SupersedeEarlierSaves();
    // Raises the mark to at least `generation`.
    void RaiseMark(std::uint64_t generation);
    std::uint64_t Mark() const { return mark_.load(); }

private:
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::uint64_t> mark_{0};
};

// How a queued save reaches the disk.
class ISettingsFileWriter {
public:
    virtual ~ISettingsFileWriter() = default;
    // The file on disk decides between the plain and the protected writer, never the settings. Asked
    // once per save; the write then goes by that answer.
    virtual config::FileProtection ProtectionOf(std::u16string_view path) = 0;
    // The password to write a protected file with: the cached one, else the candidate when it opens the
    // file; nothing when neither.
    virtual std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view path,
                                                                       const config::SecurePasswordBuffer& candidate) = 0;
    // Writes the whole config.toml with the writer `protection` names (Plain or Protected; the password
    // is empty for Plain); true when written. Nothing else: the bookkeeping is NoteSettingsFileWritten.
    virtual bool WriteSettingsFile(std::u16string_view path, const config::Settings& settings,
                                   std::u16string_view password, config::FileProtection protection,
                                   config::ConfigWriteMode mode) = 0;
    // After a write: records it as the program's own. The file becomes the one in use only when
    // stillNewest: a configuration loaded meanwhile has its own path, which an older save must not undo.
    virtual void NoteSettingsFileWritten(std::u16string_view path, bool stillNewest) = 0;
};

// One queued configuration save. The job owns its snapshot, which keeps the record alive however many
// newer ones were published since.
struct SettingsSaveJob {
    std::shared_ptr<const SettingsSnapshot> snapshot;
    std::shared_ptr<const config::SecurePasswordBuffer> password;  // empty buffer (or null) when none was given
    // CreateNew for a configuration written because none was found: it never replaces a file.
    config::ConfigWriteMode mode = config::ConfigWriteMode::ReplaceExisting;
    // Called with the outcome on the job's thread after the password-operation lock is released; a
    // callback that must reach the shell's windows posts to the main window and never waits for it.
    std::function<void(QueuedConfigSaveOutcome)> completion;
};

// The body of the job: holds passwordOperationMutex from the generation check to the end of the write,
// so a save never interleaves with an encryption or decryption of the files or with a reload reading
// the file (the reload takes the same lock until it has raised the mark), then reports. A file whose
// protection cannot be told is not written (WriteFailed).
QueuedConfigSaveOutcome RunQueuedSettingsSave(const SettingsSaveJob& job, SaveGenerations& generations,
                                              std::mutex& passwordOperationMutex, ISettingsFileWriter& writer);

}  // namespace vn::app
