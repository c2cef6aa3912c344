/*
 * Writes queued settings snapshots so that an older one cannot replace a newer one. Next numbers
 * the snapshots, and RunQueuedSettingsSave claims that number against the mark, picks the writer
 * from the file's protection, writes under the password-operation mutex and reports after
 * releasing it.
 */
#include "App/Shell/SettingsSave.h"

namespace vn::app {

std::uint64_t SaveGenerations::Next() { return next_.fetch_add(1) + 1; }

bool SaveGenerations::Claim(std::uint64_t generation) {
    std::uint64_t mark = mark_.load();
    // With the mark at 5, generations 5 and 7 pass and 4 is refused. A failed exchange reloads
    // mark, so the rule is tested again against the value another thread set.
    while (generation >= mark) {
        if (mark_.compare_exchange_weak(mark, generation)) return true;
    }
    return false;
}

// If 8 was the last generation given out, this takes 9, and waiting saves up to 8 are then
// refused.
void SaveGenerations::SupersedeEarlierSaves() { RaiseMark(Next()); }

void SaveGenerations::RaiseMark(std::uint64_t generation) {
    std::uint64_t mark = mark_.load();
    while (mark < generation && !mark_.compare_exchange_weak(mark, generation)) {
    }
}

QueuedConfigSaveOutcome RunQueuedSettingsSave(const SettingsSaveJob& job, SaveGenerations& generations,
                                              std::mutex& passwordOperationMutex, ISettingsFileWriter& writer) {
    QueuedConfigSaveOutcome outcome = QueuedConfigSaveOutcome::WriteFailed;
    {
        std::lock_guard lock(passwordOperationMutex);
        const SettingsSnapshot* snapshot = job.snapshot.get();
        if (!snapshot || !snapshot->settings) {
            outcome = QueuedConfigSaveOutcome::WriteFailed;
        } else if (!generations.Claim(snapshot->saveGeneration)) {
            // Raised before the write is tried: a failed write still keeps older snapshots out.
            outcome = QueuedConfigSaveOutcome::Superseded;
        } else {
            const std::u16string& path = snapshot->configFilePath;
            const config::FileProtection protection = writer.ProtectionOf(path);
            bool written = false;
            switch (protection) {
                // The outcome stays at its initial WriteFailed.
                case config::FileProtection::Unknown: break;
                case config::FileProtection::Protected: {
                    const config::SecurePasswordBuffer none;
                    std::optional<config::SecurePasswordBuffer> password =
                        writer.ResolvePasswordForFile(path, job.password ? *job.password : none);
                    if (!password || password->Empty()) {
                        outcome = QueuedConfigSaveOutcome::NoPassword;
                        break;
                    }
                    std::u16string clear = password->Reveal();
                    written = writer.WriteSettingsFile(path, *snapshot->settings, clear, protection, job.mode);
                    config::WipeText(clear);
                    break;
                }
                case config::FileProtection::Plain:
                    written = writer.WriteSettingsFile(path, *snapshot->settings, {}, protection, job.mode);
                    break;
            }
            if (written) {
                outcome = QueuedConfigSaveOutcome::Written;
                // SupersedeEarlierSaves does not take this mutex, so the mark may rise during the
                // write; the file is then reported as written but not the newest.
                writer.NoteSettingsFileWritten(path, generations.Mark() == snapshot->saveGeneration);
            }
        }
    }
    if (job.completion) job.completion(outcome);
    return outcome;
}

}  // namespace vn::app
