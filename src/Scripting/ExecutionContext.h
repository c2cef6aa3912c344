#pragma once
// Everything one running script can reach besides its program and stack: the trigger's data, the
// stop request, where printed text goes, the lists that enumerating builtins leave for the builtins
// that read them back by index, and the dry run's confinement knobs.
//
// Thread: the run's own. Built in place on the run thread's stack just before the body runs, passed
// by reference to the virtual machine, every builtin handler and a plugin engine, destroyed right
// after. Nothing in it is shared with another run (a run started by this one gets its own), so
// nothing in it is locked; only the stop state behind stopToken is set from other threads.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Base/Text/CompiledPattern.h"
#include "Settings/TriggerContext.h"
#include "Scripting/Program.h"
#include "Scripting/Value.h"

namespace vn::sandbox {
class SimulatedDesktop;  // the dry run's world; defined on the sandbox's floor
}

namespace vn::scripting {

struct BuiltinEntry;

// A window property as WindowGetAllProperties lists it.
struct EnumeratedWindowProperty {
    std::u16string name;
    std::uintptr_t value = 0;
};

// A monitor as DisplayMonitorEnumerateAll lists it, in virtual-screen pixels. The handle is the
// platform's monitor handle carried as a number (never dereferenced by portable code).
struct EnumeratedMonitor {
    struct Rect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };
    std::uintptr_t monitor = 0;
    Rect monitorRect;
    Rect workArea;
    std::uint32_t dpi = 96;
};

// A gesture profile as GestureProfileEnumerateAll lists it.
struct EnumeratedGestureProfile {
    std::u16string id;
    std::u16string name;
};

// The whole match and the groups of the run's last StringRegexMatch that matched: the subject once
// and a span per entry (nothing for a group that took no part), so a pattern of many groups over a
// long text never holds a copy of the text per group.
struct RegexGroupList {
    std::u16string subject;
    base::MatchGroups spans;  // [0] is the whole match

    std::size_t Count() const { return spans.size(); }
    // Entry index as text; empty for an unset group or an index outside the list.
    std::u16string_view At(std::size_t index) const {
        if (index >= spans.size() || !spans[index]) return {};
        return std::u16string_view(subject).substr(spans[index]->start, spans[index]->end - spans[index]->start);
    }
    void Clear() {
        subject.clear();
        spans.clear();
    }
};

// One clipboard format as ClipboardSave keeps it until ClipboardRestore.
struct SavedClipboardFormat {
    std::uint32_t format = 0;
    std::vector<std::uint8_t> data;
};

// Keys and mouse buttons that KeyboardKeyDown and MouseButtonDown pressed and that the run has not let
// go of. A run that fails or is stopped has them released (RunActionScript calls release); one that
// ends normally leaves them down, as its script asked.
struct HeldInputs {
    std::vector<std::uint8_t> keys;     // virtual keys, in the order pressed
    std::vector<std::uint8_t> buttons;  // Left 0, Right 1, Middle 2, X1 3, X2 4 (already resolved)
    // Set by the builtin that pressed: sends the releases, tagged, in one call, then empties the lists.
    void (*release)(HeldInputs&) = nullptr;

    bool Any() const { return !keys.empty() || !buttons.empty(); }
};

struct ExecutionContext {
    ExecutionContext() = default;
    // Built in place and used for one run: neither copied nor moved.
    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;
    ~ExecutionContext() = default;

    // Call-back scripts of a plugin engine nested in this run right now; a call-back is refused at 4.
    std::uint8_t callbackDepth = 0;
    // A copy of the data of the trigger that started the run.
    config::TriggerContext trigger;
    // The run's stop request; an empty token never reports one. The machine reads it before every
    // instruction; builtins that wait read it while they wait.
    std::stop_token stopToken;
    // Calls of MouseMoveTo that went through the macro-playback hook (used as unsigned).
    std::int32_t mouseMoveCount = 0;
    // When set, UtilityPrint's text and the runner's messages about this run go here; when empty,
    // printed text goes to the User stream and messages to the System stream.
    std::function<void(std::u16string_view)> printSink;

    // The enumeration lists. A builtin that fills one replaces its whole contents; the builtins that
    // read one take a zero-based index and leave it unchanged.
    std::vector<std::u16string> enumeratedFolderPaths;
    std::vector<WindowHandle> enumeratedWindows;
    std::vector<EnumeratedWindowProperty> enumeratedWindowProperties;
    std::vector<std::int64_t> enumeratedProcessIds;
    std::vector<EnumeratedMonitor> enumeratedMonitors;
    std::vector<std::u16string> enumeratedTimerNames;
    std::vector<std::u16string> enumeratedFolderWatchNames;
    std::vector<std::u16string> enumeratedSerialPorts;
    std::vector<std::u16string> enumeratedSerialMonitorNames;
    std::vector<EnumeratedGestureProfile> enumeratedGestureProfiles;
    std::vector<std::u16string> splitParts;
    RegexGroupList regexGroups;
    std::vector<SavedClipboardFormat> savedClipboard;
    // Set by a ClipboardSave that succeeded, cleared when ClipboardRestore has placed all of it: without
    // it a restore has nothing to put back and leaves the clipboard alone (an empty savedClipboard may
    // be a saved empty clipboard).
    bool clipboardSnapshotTaken = false;

    HeldInputs heldInputs;

    // Written by ShellRunProgram and ShellRunAndGetOutput.
    std::int64_t lastExitCode = -1;

    // The dry run's knobs; every other run leaves them as they are.
    // When set, the first of kBuiltinCount rows laid out like the runtime table: the machine takes
    // every builtin call's row from here.
    const BuiltinEntry* replacementBuiltinTable = nullptr;
    // When set, plugin calls fail with "not available in the sandbox" and the macro-playback hook
    // is bypassed.
    sandbox::SimulatedDesktop* sandboxWorld = nullptr;
    // 0: no limit; otherwise the run ends once more than this many instructions have executed.
    std::uint32_t stepLimit = 0;
    // Set by the machine when the step limit ended the run.
    bool stepLimitReached = false;
    // The index of the instruction of the builtin call in progress (not set for plugin calls).
    std::uint32_t currentCallInstruction = 0;
    // One source position per instruction, when the run was compiled with a line table.
    const LineTable* lineTable = nullptr;
};

}  // namespace vn::scripting
