#pragma once
// Runs one action body to its end on the calling run thread: the steps and text forms compiled, verified
// and executed on the virtual machine, AutoHotkey bodies handed to the AutoHotkey bridge, any other engine
// to the plugin host. Every failure becomes one text (strings 314, 315, 316, 463) for the run's print
// sink, else the System stream; the run's named locks are released when the body ends, however it ends.
//
// Thread: a run thread of the action runner; several runs at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Settings/TriggerContext.h"

namespace vn::scripting {

struct ExecutionContext;
struct Program;

using PrintSink = std::function<void(std::u16string_view)>;

// True when the body ran and succeeded.
bool RunActionScript(std::string_view bodyText, std::string_view engineKey, std::optional<std::int32_t> pluginTimeoutMs,
                     bool ahkWait, const config::TriggerContext& trigger, std::stop_token stopToken,
                     const PrintSink& printSink);

bool RunPluginEngineScript(std::string_view bodyText, std::string_view engineKey,
                           std::optional<std::int32_t> pluginTimeoutMs, ExecutionContext& context);

// Without a print sink: the toast that a plugin the body needs is not running.
void NotifyPluginUnavailable(std::string_view pluginNameUtf8, const config::TriggerContext& trigger,
                             const PrintSink& printSink);

// One of the seven builtins that send keys to the focused window; false beyond the table.
bool IsKeyboardOutputBuiltin(std::uint16_t builtinIndex);

// The program's one keyboard output (or plugin call) may carry the text-expansion boundary: exactly one
// output instruction, and not inside the span of a backward jump.
bool HasSingleOutputOutsideLoops(const Program& program);

// The run's failure line: the print sink when set, else the System stream.
void DeliverRunLine(std::u16string_view text, const PrintSink& printSink);

// Line 316 for a run error: "%s" filled, the line cut to at most 1,023 units, then a line feed.
std::u16string ExecutionFailedLine(std::string_view utf8Error);


}  // namespace vn::scripting
