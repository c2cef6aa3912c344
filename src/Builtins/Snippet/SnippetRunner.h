#pragma once
// How SnippetExecuteScript runs a snippet: through the application's action runner, which lives with
// the input side of the shell. The shell registers its runner while it exists; until then (and in tests
// that register none) the null runner answers false, so a script is never told a snippet ran.
//
// Thread: any run thread.
#include <stop_token>

#include "Settings/Action.h"
#include "Settings/TriggerContext.h"

namespace vn::scripting {

class ISnippetRunner {
public:
    virtual ~ISnippetRunner() = default;
    // Runs the body as a run of its own and waits (20 ms slices of the caller's stop token); true when
    // it ran to the end. A stopped caller gets false; the run is then left to the runner.
    virtual bool RunAndWait(const config::ActionBody& body, const config::TriggerContext& trigger,
                            std::stop_token callerStopToken) = 0;
};

class NullSnippetRunner final : public ISnippetRunner {
public:
    bool RunAndWait(const config::ActionBody&, const config::TriggerContext&, std::stop_token) override { return false; }
};

// The registered runner must outlive every run; null restores the null runner.
void SetSnippetRunner(ISnippetRunner* runner) noexcept;
ISnippetRunner& SnippetRunner() noexcept;

}  // namespace vn::scripting
