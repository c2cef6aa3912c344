/*
 * Keeps a list of what scripts attached to windows, with one record for a window and name, next to
 * the values the windows hold themselves. A set goes to the window first and into the list only
 * when the window took it; a text read compares the two and drops a record that no longer matches.
 * The public methods take the lock and the private helpers count on it, so a helper must not call
 * a public method. Records of destroyed windows are swept out when a new record is added or the
 * text limit is reached.
 */
#include "Builtins/Window/WindowPropertyStore.h"

#include <algorithm>

namespace vn::scripting {
WindowPropertyStore& ProcessWindowPropertyStore() {
    static WindowPropertyStore store;
    return store;
}

std::vector<WindowPropertyRecord>::iterator WindowPropertyStore::Find(WindowHandle window, std::u16string_view name) {
    return std::find_if(records_.begin(), records_.end(), [&](const WindowPropertyRecord& record) {
        return record.window == window && record.name == name;
    });
}

std::size_t WindowPropertyStore::CountTexts() const {
    return static_cast<std::size_t>(
        std::count_if(records_.begin(), records_.end(), [](const WindowPropertyRecord& r) { return r.text.has_value(); }));
}

// Erasing invalidates iterators into the list, so a caller must look its record up again after
// this.
void WindowPropertyStore::PruneWindowPropertyStore(IWindowSystem& system) {
    std::erase_if(records_, [&](const WindowPropertyRecord& record) { return !system.IsWindow(record.window); });
}

PropertyStoreOutcome WindowPropertyStore::SetWindowPropertyValue(IWindowSystem& system, WindowHandle window,
                                                                 std::u16string_view name, std::u16string_view text) {
    std::lock_guard guard(lock_);
    auto record = Find(window, name);
    // A text that replaces a text takes no new place, so it is accepted even when the store is
    // full; an integer record turned into a text counts as one more. With 512 texts of which 3
    // belong to closed windows, the sweep leaves 509 and the new text goes in.
    if (record == records_.end() || !record->text) {
        if (CountTexts() >= kMaxTexts) {
            PruneWindowPropertyStore(system);
            record = Find(window, name);
            if (CountTexts() >= kMaxTexts) return PropertyStoreOutcome::Full;
        }
    }
    const std::uint64_t token = nextToken_;
    if (++nextToken_ == 0) nextToken_ = 1;  // 0 is never a token
    // When the window refuses, an existing record keeps its old text and token. The new token is
    // used up all the same.
    if (!system.SetProperty(window, name, static_cast<std::uintptr_t>(token))) return PropertyStoreOutcome::SetFailed;
    if (record == records_.end()) {
        PruneWindowPropertyStore(system);
        records_.push_back({window, std::u16string(name), std::u16string(text), token, 0});
    } else {
        record->text = std::u16string(text);
        record->token = token;
        record->integerValue = 0;
    }
    return PropertyStoreOutcome::Stored;
}

std::optional<std::u16string> WindowPropertyStore::GetWindowPropertyValue(IWindowSystem& system, WindowHandle window,
                                                                          std::u16string_view name) {
    std::lock_guard guard(lock_);
    const auto record = Find(window, name);
    if (record == records_.end() || !record->text) return std::nullopt;
    if (system.GetProperty(window, name) == static_cast<std::uintptr_t>(record->token)) return record->text;
    // Changed or removed by someone else since the text was stored.
    records_.erase(record);
    return std::nullopt;
}

void WindowPropertyStore::ForgetWindowPropertyText(IWindowSystem& system, WindowHandle window, std::u16string_view name,
                                                   std::uintptr_t value) {
    const auto record = Find(window, name);
    if (record != records_.end()) {
        record->text.reset();
        record->token = 0;
        record->integerValue = value;
        return;
    }
    // Integer records have no limit of their own, so those of closed windows are swept out
    // whenever one is added.
    PruneWindowPropertyStore(system);
    records_.push_back({window, std::u16string(name), std::nullopt, 0, value});
}

bool WindowPropertyStore::SetIntegerProperty(IWindowSystem& system, WindowHandle window, std::u16string_view name,
                                             std::uintptr_t value) {
    std::lock_guard guard(lock_);
    if (!system.SetProperty(window, name, value)) return false;
    ForgetWindowPropertyText(system, window, name, value);
    return true;
}

std::uintptr_t WindowPropertyStore::RemoveProperty(IWindowSystem& system, WindowHandle window, std::u16string_view name) {
    std::lock_guard guard(lock_);
    const std::uintptr_t removed = system.RemoveProperty(window, name);
    const auto record = Find(window, name);
    if (record != records_.end()) records_.erase(record);
    return removed;
}

void WindowPropertyStore::RemoveScriptWindowProperties(IWindowSystem& system) {
    std::lock_guard guard(lock_);
    for (const WindowPropertyRecord& record : records_) {
        if (!system.IsWindow(record.window)) continue;
        const std::uintptr_t expected =
            record.text ? static_cast<std::uintptr_t>(record.token) : record.integerValue;
        // If a script set 5 and the property now reads 8, someone else has written it since and it
        // stays on the window.
        if (system.GetProperty(record.window, record.name) == expected) (void)system.RemoveProperty(record.window, record.name);
    }
    records_.clear();
}

std::size_t WindowPropertyStore::RecordCount() {
    std::lock_guard guard(lock_);
    return records_.size();
}

// Code that already holds the lock calls CountTexts instead, as one thread may not take this lock
// twice.
std::size_t WindowPropertyStore::TextCount() {
    std::lock_guard guard(lock_);
    return CountTexts();
}

}  // namespace vn::scripting
