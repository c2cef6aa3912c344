/*
 * Publishes settings as shared read-only records: Get hands out a reference, and Update changes a
 * private copy and publishes it through Replace, so readers keep an unchanged record.
 */
#include "App/Shell/SharedSettings.h"

#include <utility>

namespace vn::app {

SharedSettings::SharedSettings(std::shared_ptr<const config::Settings> initial) : published_(std::move(initial)) {}

std::shared_ptr<const config::Settings> SharedSettings::Get() const {
    std::lock_guard lock(mutex_);
    return published_;
}

void SharedSettings::Replace(std::shared_ptr<const config::Settings> settings) {
    // A null record is ignored, so readers keep the last one published.
    if (!settings) return;
    {
        std::lock_guard lock(mutex_);
        published_.swap(settings);
    }
    // `settings` now holds the previous record: its last reference may go here, outside the lock.
}

std::shared_ptr<const config::Settings> SharedSettings::Update(const std::function<void(config::Settings&)>& mutator) {
    std::shared_ptr<const config::Settings> current = Get();
    auto copy = current ? std::make_shared<config::Settings>(*current) : std::make_shared<config::Settings>();
    // Dropped before the mutator runs, so this call does not keep the old record alive longer than
    // the copy needs.
    current.reset();
    if (mutator) mutator(*copy);
    std::shared_ptr<const config::Settings> published = std::move(copy);
    Replace(published);
    return published;
}

}  // namespace vn::app
