#pragma once
// storage.toml in memory for tests of the persistent store: the real text format (FormatScriptStorage,
// ParseScriptStorage), with the load status and save failures a test asks for.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "Builtins/Storage/PersistentScriptStorage.h"
#include "Storage/ScriptStorageFile.h"

namespace vn::scripting::testing {

class MemoryStorageFile {
public:
    // The file's text; none when there is no file.
    void SetText(std::optional<std::string> text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }
    std::optional<std::string> Text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // A file that can be neither read nor moved aside (status 3), or one moved aside (status 2).
    void MakeUnusable() { unusable_ = true; }
    void FailSaves(bool fail) { failSaves_ = fail; }
    int Loads() const { return loads_; }
    int Saves() const { return saves_; }

    ScriptStorageFileAccess Access() {
        return {[this](std::u16string_view) { return Load(); },
                [this](std::u16string_view, const config::PersistentValueMap& values) { return Save(values); }};
    }

private:
    config::ScriptStorageLoadResult Load() {
        ++loads_;
        config::ScriptStorageLoadResult result;
        std::lock_guard lock(mutex_);
        if (unusable_) {
            result.status = config::ScriptStorageLoadStatus::Unusable;
        } else if (!text_) {
            result.status = config::ScriptStorageLoadStatus::NoFile;
        } else if (auto values = config::ParseScriptStorage(*text_, u"")) {
            result.status = config::ScriptStorageLoadStatus::Loaded;
            result.values = std::move(*values);
        } else {
            result.status = config::ScriptStorageLoadStatus::MovedAside;
            result.asidePath = u"C:\\Config\\storage.toml.unreadable-20260101-000000";
            text_.reset();
        }
        return result;
    }
    bool Save(const config::PersistentValueMap& values) {
        ++saves_;
        if (failSaves_) return false;
        std::string text = config::FormatScriptStorage(values);
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
        return true;
    }

    mutable std::mutex mutex_;
    std::optional<std::string> text_;
    std::atomic<bool> unusable_{false};
    std::atomic<bool> failSaves_{false};
    std::atomic<int> loads_{0};
    std::atomic<int> saves_{0};
};

}  // namespace vn::scripting::testing
