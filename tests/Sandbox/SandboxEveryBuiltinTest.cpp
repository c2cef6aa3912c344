// Every builtin of the language, called once in a dry run with arguments of its types: it is
// simulated, it computes, or the run ends "<Name>: not available in the sandbox". The input layer, the
// windows, the display, audio, the clipboard, the waits, sound output and screen capture are stand-ins
// that note every call for the whole test: a dry run must never reach them. The clock, which the computing builtins may read, is
// pinned.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Builtins/DateTime/StandInClock.h"
#include "Builtins/SynthesisedInput/InputPlatform.h"
#include "Builtins/SynthesisedInput/RecordingInputPlatform.h"
#include "Sandbox/DryRun.h"
#include "Sandbox/SandboxCatalogue.h"
#include "Sandbox/SandboxCourse.h"
#include "Sandbox/SampleDesktop.h"     // tests/Sandbox
#include "Sandbox/SandboxTripwires.h"  // tests/Sandbox
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Builtins/BuiltinTable.h"

namespace vn::sandbox {
namespace {

using scripting::TypeCode;

// A well-typed argument of each type; a window comes from the context.
std::string ArgumentOf(TypeCode type) {
    switch (type) {
    case TypeCode::Bool: return "true";
    case TypeCode::Integer: return "1";
    case TypeCode::Real: return "1.5";
    case TypeCode::Text: return "\"a\"";
    case TypeCode::Window: return "ContextGetWindow()";
    case TypeCode::Any: return "2";
    }
    return "0";
}

std::string OneCall(scripting::BuiltinId id) {
    std::string call = "r = " + std::string(scripting::BuiltinName(id)) + "(";
    bool first = true;
    for (const TypeCode type : scripting::BuiltinParameterTypes(id)) {
        if (!first) call += ", ";
        call += ArgumentOf(type);
        first = false;
    }
    return call + ");\n";
}

TEST(SandboxEveryBuiltin, IsSimulatedComputedOrRefusedAndNeverReachesTheInputLayer) {
    scripting::testing::RecordingInputPlatform input;
    const scripting::ScopedInputPlatformOverride inputOverride(input);
    test_support::WindowSystemTripwire windows;
    const scripting::ScopedWindowSystemOverride windowsOverride(windows);
    test_support::DisplaySystemTripwire display;
    const scripting::ScopedDisplaySystemOverride displayOverride(display);
    test_support::AudioSystemTripwire audio;
    const scripting::ScopedAudioSystemOverride audioOverride(audio);
    test_support::ClipboardTripwire clipboard;
    const scripting::ScopedClipboardSystemOverride clipboardOverride(clipboard);
    test_support::WaiterTripwire waiter;
    const scripting::ScopedWaiterOverride waiterOverride(waiter);
    test_support::SoundTripwire sound;
    const scripting::ScopedSoundOutputOverride soundOverride(sound);
    test_support::CaptureTripwire capture;
    const scripting::ScopedCaptureSystemOverride captureOverride(capture);
    scripting::StandInClock clock(scripting::StandInZone::PlusFiveThirty);
    clock.SetNow(134179745660000000ull);
    const scripting::ScopedClockOverride clockOverride(clock);

    const scripting::BuiltinTable& catalogue = BuildSandboxCatalogue();
    std::size_t refused = 0;
    for (std::size_t i = 0; i < scripting::kBuiltinCount; ++i) {
        const auto id = static_cast<scripting::BuiltinId>(i);
        const std::string name(scripting::BuiltinName(id));
        SCOPED_TRACE(name);
        SimulatedDesktop world = SampleDesktop();
        const SandboxRunResult result = RunSandboxDryRun(OneCall(id), kScriptTextForm, world, 100);
        ASSERT_NE(result.status, DryRunStatus::CompileError) << OneCall(id);
        const bool stubbed = catalogue[i].handler == &SandboxNotAvailable;
        if (stubbed) {
            ++refused;
            EXPECT_EQ(result.status, DryRunStatus::RunError);
            EXPECT_EQ(result.errorText, name + ": not available in the sandbox");
            EXPECT_EQ(result.line, 0);
        } else if (result.status != DryRunStatus::Finished) {
            // A computing builtin may refuse these arguments, but as itself, never as the sandbox.
            EXPECT_EQ(result.status, DryRunStatus::RunError);
            EXPECT_TRUE(result.errorText.starts_with(name + ": ")) << result.errorText;
            EXPECT_EQ(result.errorText.find("not available in the sandbox"), std::string::npos) << result.errorText;
            // Arguments of the builtin's own types always pass a handler's guard.
            EXPECT_EQ(result.errorText.find("argument"), std::string::npos) << result.errorText;
        }
        EXPECT_TRUE(input.log.empty()) << input.log.front();
        for (const test_support::TripwireCount* tripwire :
             std::initializer_list<const test_support::TripwireCount*>{&windows, &display, &audio, &clipboard, &waiter,
                                                                      &sound, &capture})
            EXPECT_EQ(tripwire->calls.load(), 0);
    }
    // Exactly the 230 outside the list: every builtin on it has a handler of its own.
    EXPECT_EQ(refused, scripting::kBuiltinCount - kAllowedBuiltinCount);
}

}  // namespace
}  // namespace vn::sandbox
