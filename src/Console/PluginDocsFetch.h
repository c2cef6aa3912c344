#pragma once
// The script editor's fetch of the connected plugins' builtin documentation. Asking the plugins may take
// seconds per plugin, so it runs on a worker thread; the result waits here until the console window takes
// it on its own thread. Only one fetch runs at a time: a start while one runs does nothing.
// Thread: Start and TakePending on the console's thread, the fetch and the notice on the worker.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Console/ScriptCompletion.h"

namespace vn::app {

// The culture the plugins are asked for: the interface's locale name ("en-US" when there is none) with
// every unit outside ASCII replaced by "?".
std::string PluginDocsCulture(std::u16string_view uiLocaleName);

class PluginDocsFetch {
public:
    using Fetcher = std::function<std::vector<PluginDocEntry>(std::string_view culture)>;

    PluginDocsFetch() = default;
    ~PluginDocsFetch();
    PluginDocsFetch(const PluginDocsFetch&) = delete;
    PluginDocsFetch& operator=(const PluginDocsFetch&) = delete;

    // Starts the worker unless one is fetching; the previous worker thread is joined. done() runs on the
    // worker once the list waits here. False when nothing was started.
    bool Start(std::string culture, Fetcher fetch, std::function<void()> done);
    // The list the last fetch left, once; nothing when none waits.
    std::optional<std::vector<PluginDocEntry>> TakePending();
    // Waits for the worker to end.
    void Join();

private:
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::optional<std::vector<PluginDocEntry>> pending_;
    std::thread worker_;
};

}  // namespace vn::app
