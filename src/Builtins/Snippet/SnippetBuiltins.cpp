// The Snippet builtins: a named snippet's text, and running it as a nested action that the caller
// waits for.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"
#include "Builtins/Snippet/SnippetLookup.h"
#include "Builtins/Snippet/SnippetRunner.h"
#include "Scripting/Actions/RunThreadIdentity.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

// A snippet that runs itself would add a waiting thread per level faster than a stop travels down the
// chain; waits are counted per top-level run (nested runs share its id) and refused past this depth.
constexpr int kMaxNestedSnippetWaits = 16;

NullSnippetRunner g_nullRunner;
std::atomic<ISnippetRunner*> g_runner{&g_nullRunner};

class NestedWaits {
public:
    bool Enter(std::uint32_t runId) {
        std::lock_guard lock(mutex_);
        int& depth = depths_[runId];
        if (depth >= kMaxNestedSnippetWaits) return false;
        ++depth;
        return true;
    }
    void Leave(std::uint32_t runId) {
        std::lock_guard lock(mutex_);
        const auto found = depths_.find(runId);
        if (found != depths_.end() && --found->second <= 0) depths_.erase(found);
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, int> depths_;
};

NestedWaits& ProcessNestedWaits() {
    static NestedWaits waits;
    return waits;
}

}  // namespace

void SetSnippetRunner(ISnippetRunner* runner) noexcept {
    g_runner.store(runner != nullptr ? runner : &g_nullRunner, std::memory_order_release);
}

ISnippetRunner& SnippetRunner() noexcept { return *g_runner.load(std::memory_order_acquire); }

BuiltinResult Bi_SnippetGetScript(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SnippetGetScript, args, result)) return result;
    const std::optional<config::ActionBody> body = FindSnippetByName(u"SnippetGetScript", args[0].AsText());
    result.value = Value::Text(body ? base::Utf8ToUtf16(body->SelectedText()) : std::u16string{});
    return result;
}

BuiltinResult Bi_SnippetExecuteScript(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::SnippetExecuteScript, args, result)) return result;
    result.value = Value::Bool(false);
    const std::u16string& name = args[0].AsText();
    const std::optional<config::ActionBody> body = FindSnippetByName(u"SnippetExecuteScript", name);
    if (!body) return result;
    const std::uint32_t runId = CurrentRunThreadId();
    if (!ProcessNestedWaits().Enter(runId)) {
        base::PrintSystemLine(base::FormatMessageText(
            base::LoadLocalizedString(base::StringId::SnippetNestingTooDeep), {name}));
        return result;
    }
    const bool ran = SnippetRunner().RunAndWait(*body, context.trigger, context.stopToken);
    ProcessNestedWaits().Leave(runId);
    result.value = Value::Bool(ran);
    return result;
}

}  // namespace vn::scripting
