#pragma once
// The published configuration: one immutable Settings record that every thread may take and keep for
// the whole of its work, replaced whole when the configuration changes. A change copies the published
// record, edits the copy and publishes the copy, so no reader ever sees a record change under it.
//
// Thread: Get on any thread. Replace and Update on the main thread (the only writer), so two updates
// never overlap. The lock covers only the copy or exchange of the pointer; an old record is released
// after the lock is dropped, never under it.
#include <functional>
#include <memory>
#include <mutex>

#include "Settings/Settings.h"

namespace vn::app {

class SharedSettings {
public:
    explicit SharedSettings(std::shared_ptr<const config::Settings> initial);
    SharedSettings(const SharedSettings&) = delete;
    SharedSettings& operator=(const SharedSettings&) = delete;

    std::shared_ptr<const config::Settings> Get() const;
    // An empty pointer changes nothing.
    void Replace(std::shared_ptr<const config::Settings> settings);
    // Deep-copies the published record, lets the mutator edit the copy (outside the lock), publishes it
    // and returns it. A mutator hands values back through references it captured.
    std::shared_ptr<const config::Settings> Update(const std::function<void(config::Settings&)>& mutator);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const config::Settings> published_;
};

}  // namespace vn::app
