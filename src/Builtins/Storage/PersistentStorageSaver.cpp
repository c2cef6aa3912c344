/*
 * Connects the persistent store to a job queue and tells the user when its file cannot be read or
 * written. Start loads the store with a callback, each change then queues a job through that
 * callback, and the job runs Save, which flushes the store. lastSaveFailed_ carries the outcome
 * from one Save to the next and to RequeueFailedSave.
 */
#include "Builtins/Storage/PersistentStorageSaver.h"

#include <utility>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"

namespace vn::scripting {
namespace {

constexpr int kNoticeLength = 512;

void PrintNotice(base::StringId id, const std::u16string& path) {
    const std::u16string text = base::LoadLocalizedString(id, kNoticeLength);
    base::PrintSystemLine(base::FormatMessageText(text, {path}));
}

}  // namespace

std::shared_ptr<PersistentStorageSaver> PersistentStorageSaver::Start(PersistentScriptStorage& store,
                                                                       std::u16string path, Enqueue enqueue) {
    // The saver must belong to a shared_ptr before the callback can run, since QueueSave calls
    // shared_from_this. path is copied here because Load still needs it.
    auto saver = std::make_shared<PersistentStorageSaver>(store, path, std::move(enqueue));
    // The store keeps the callback for the rest of the process, and with it the saver.
    switch (store.Load(path, [saver] { saver->QueueSave(); })) {
        case config::ScriptStorageLoadStatus::Loaded:
        case config::ScriptStorageLoadStatus::NoFile: break;
        case config::ScriptStorageLoadStatus::MovedAside:
            PrintNotice(base::StringId::PersistentStorageUnreadable, store.MovedAsidePath());
            break;
        case config::ScriptStorageLoadStatus::Unusable:
            base::PrintSystemLine(base::LoadLocalizedString(base::StringId::PersistentStorageCannotOpen, kNoticeLength));
            break;
    }
    return saver;
}

PersistentStorageSaver::PersistentStorageSaver(PersistentScriptStorage& store, std::u16string path, Enqueue enqueue)
    : store_(store), path_(std::move(path)), enqueue_(std::move(enqueue)) {}

void PersistentStorageSaver::Save() {
    if (store_.Flush()) {
        // Ends the run of failures: with failure, failure, success, failure, the first and the
        // last print a line.
        lastSaveFailed_.store(false, std::memory_order_release);
        return;
    }
    // One line per run of failures: a file held for a minute must not print a line per change.
    if (!lastSaveFailed_.exchange(true, std::memory_order_acq_rel))
        PrintNotice(base::StringId::PersistentStorageSaveFailed, path_);
}

void PersistentStorageSaver::RequeueFailedSave() {
    if (LastSaveFailed()) QueueSave();
}

void PersistentStorageSaver::QueueSave() {
    // The job owns a reference to the saver, so a queued save keeps it alive until it has run.
    enqueue_([self = shared_from_this()] { self->Save(); });
}

}  // namespace vn::scripting
