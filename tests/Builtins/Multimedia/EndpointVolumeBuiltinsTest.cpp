// The default-endpoint volume builtins over a fake audio layer: argument checks with each builtin's own
// text, which endpoint each argument asks for, the level rules, and the neutral answer for a failure
// at every COM step, with COM left balanced after each call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Builtins/Multimedia/AudioEndpoints.h"
#include "Builtins/Multimedia/FakeAudioSystem.h"
#include "Builtins/String/BuiltinCallSupport.h"

namespace vn::scripting::testing {
namespace {

using base::StringId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One row per builtin lets a test run the same check over the whole family. The extra arguments
// are valid ones, so in the endpoint test a failure can only come from the endpoint.
struct EndpointBuiltin {
    const char* name;
    BuiltinHandler handler;
    std::vector<Value> extra;  // the arguments after the endpoint
    StringId badEndpoint;
};

// The table is built on the first call and then shared, so callers get a reference that stays
// valid and must not expect a fresh copy.
const std::vector<EndpointBuiltin>& EndpointBuiltins() {
    static const std::vector<EndpointBuiltin> builtins{
        {"MultimediaGetVolume", Bi_MultimediaGetVolume, {}, StringId::GetVolumeEndpointInvalid},
        {"MultimediaSetVolume", Bi_MultimediaSetVolume, {R(0.5)}, StringId::SetVolumeEndpointInvalid},
        {"MultimediaIsMuted", Bi_MultimediaIsMuted, {}, StringId::IsMutedEndpointInvalid},
        {"MultimediaSetMute", Bi_MultimediaSetMute, {B(true)}, StringId::SetMuteEndpointInvalid},
        {"MultimediaToggleMute", Bi_MultimediaToggleMute, {}, StringId::ToggleMuteEndpointInvalid},
        {"MultimediaChangeVolume", Bi_MultimediaChangeVolume, {R(0.1)}, StringId::ChangeVolumeEndpointInvalid},
        {"MultimediaGetDefaultDeviceName", Bi_MultimediaGetDefaultDeviceName, {}, StringId::GetDefaultDeviceNameEndpointInvalid},
    };
    return builtins;
}

// The endpoint is the first argument of each builtin in the table, so it is put before the row's
// own arguments.
std::vector<Value> WithEndpoint(std::int64_t endpoint, const std::vector<Value>& extra) {
    std::vector<Value> args{I(endpoint)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Call this only after the builtin has returned, since an apartment or interface still in use
// would be counted as open.
void ExpectComBalanced(const FakeAudioSystem& audio) {
    EXPECT_EQ(audio.apartmentsOpen, 0);
    EXPECT_EQ(audio.interfacesOpen, 0);
    EXPECT_EQ(audio.apartmentsLeftWithInterfacesOpen, 0) << "interfaces are released before COM is left";
}

TEST(EndpointVolumeBuiltins, AnEndpointOtherThanTheThreeFailsWithTheBuiltinsOwnText) {
    FakeAudioSystem audio;
    ScopedAudioSystemOverride use(audio);
    for (const EndpointBuiltin& builtin : EndpointBuiltins()) {
        // -1 and 3 lie just outside the valid range 0 to 2. 1 << 32 becomes 0 when cut to 32 bits,
        // which would pass as a valid endpoint, so the check has to look at the full 64-bit value.
        for (const std::int64_t endpoint : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1} << 32}) {
            SCOPED_TRACE(std::string(builtin.name) + " " + std::to_string(endpoint));
            const CallOutcome outcome = CallBuiltin(builtin.handler, WithEndpoint(endpoint, builtin.extra));
            // No value means that the call failed as a script error, unlike a device failure,
            // which still yields a neutral value.
            EXPECT_FALSE(outcome.value);
            EXPECT_EQ(outcome.error, ErrorText(builtin.badEndpoint));
        }
    }
    // One fake serves all the calls above, so a single builtin that touched COM before checking
    // its endpoint would show up here.
    EXPECT_TRUE(audio.endpointsAsked.empty());
    EXPECT_EQ(audio.apartmentsEntered, 0);
}

TEST(EndpointVolumeBuiltins, EachEndpointAsksForItsFlowAndRole) {
    const struct {
        std::int64_t endpoint;
        AudioFlow flow;
        AudioRole role;
    } rows[] = {
        {0, AudioFlow::Render, AudioRole::Multimedia},
        {1, AudioFlow::Capture, AudioRole::Multimedia},
        {2, AudioFlow::Capture, AudioRole::Communications},  // the calls microphone, not a playback device
    };
    for (const auto& row : rows) {
        for (const EndpointBuiltin& builtin : EndpointBuiltins()) {
            SCOPED_TRACE(std::string(builtin.name) + " " + std::to_string(row.endpoint));
            // A fresh fake for each call keeps endpointsAsked down to the request of the builtin
            // under test.
            FakeAudioSystem audio;
            ScopedAudioSystemOverride use(audio);
            const CallOutcome outcome = CallBuiltin(builtin.handler, WithEndpoint(row.endpoint, builtin.extra));
            ASSERT_TRUE(outcome.value) << outcome.error;
            // The assertion stops the test here if nothing was recorded, because the next lines
            // index the first element.
            ASSERT_EQ(audio.endpointsAsked.size(), 1u);
            EXPECT_EQ(audio.endpointsAsked[0].first, row.flow);
            EXPECT_EQ(audio.endpointsAsked[0].second, row.role);
            EXPECT_EQ(audio.apartmentsEntered, 1);
            ExpectComBalanced(audio);
        }
    }
}

TEST(EndpointVolumeBuiltins, AWorkingDeviceAnswersWhatItHolds) {
    FakeAudioSystem audio;
    // 0.25 is exact in both float and double, so the level read back can be compared with R(0.25)
    // without a tolerance.
    audio.level = 0.25f;
    audio.muted = true;
    ScopedAudioSystemOverride use(audio);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetVolume, {I(0)}).value, R(0.25));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsMuted, {I(1)}).value, B(true));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetDefaultDeviceName, {I(0)}).value, T(u"Speakers (Fake Audio)"));
    // The answer reports that the toggle worked, not the new state: the flag goes from true to
    // false and the builtin still returns true.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleMute, {I(0)}).value, B(true));
    EXPECT_FALSE(audio.muted);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetMute, {I(0), B(true)}).value, B(true));
    EXPECT_TRUE(audio.muted);
    // S_FALSE, the flag already so, is a success.
    audio.results[AudioStep::SetMute] = kHrFalse;
    // The flag is already true from the call before, which is the case that S_FALSE describes.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetMute, {I(0), B(true)}).value, B(true));
    // A name that is not a wide string reads as empty.
    audio.name.reset();
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetDefaultDeviceName, {I(0)}).value, T(u""));
    ExpectComBalanced(audio);
}

TEST(EndpointVolumeBuiltins, LevelsAreClampedAndNaNIsSilence) {
    const struct {
        const char* name;
        BuiltinHandler handler;
        // The device's level before the call. The set rows do not depend on it, while the change
        // rows add their argument to it.
        double start;
        double argument;
        float stored;
    } rows[] = {
        {"set 1.5", Bi_MultimediaSetVolume, 0.5, 1.5, 1.0f},
        {"set -2", Bi_MultimediaSetVolume, 0.5, -2.0, 0.0f},
        {"set NaN", Bi_MultimediaSetVolume, 0.5, kNaN, 0.0f},
        {"set +inf", Bi_MultimediaSetVolume, 0.5, kInfinity, 1.0f},
        {"set -inf", Bi_MultimediaSetVolume, 0.5, -kInfinity, 0.0f},
        {"set 0.3", Bi_MultimediaSetVolume, 0.5, 0.3, 0.3f},
        {"0.95 + 0.1", Bi_MultimediaChangeVolume, 0.95, 0.1, 1.0f},
        {"0.05 - 0.1", Bi_MultimediaChangeVolume, 0.05, -0.1, 0.0f},
        {"0.4 + NaN", Bi_MultimediaChangeVolume, 0.4, kNaN, 0.4f},
        {"0.4 + inf", Bi_MultimediaChangeVolume, 0.4, kInfinity, 1.0f},
        {"0.5 - 0.25", Bi_MultimediaChangeVolume, 0.5, -0.25, 0.25f},
    };
    // A change is clamped after the addition: 0.95 + 0.1 is 1.05 and is stored as 1.0, and 0.05 -
    // 0.1 is stored as 0.0. NaN differs between the two builtins: setting it stores 0.0, but
    // changing by it leaves the level at 0.4.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeAudioSystem audio;
        audio.level = static_cast<float>(row.start);
        ScopedAudioSystemOverride use(audio);
        const CallOutcome outcome = CallBuiltin(row.handler, {I(0), R(row.argument)});
        ASSERT_TRUE(outcome.value) << outcome.error;
        EXPECT_EQ(*outcome.value, B(true));
        // Exactly one write is expected, even for the NaN change that ends on the level it started
        // from.
        ASSERT_EQ(audio.levelsSet.size(), 1u);
        EXPECT_EQ(audio.levelsSet[0], row.stored);
    }
}

TEST(EndpointVolumeBuiltins, AFailureAtAnyStepGivesTheNeutralAnswer) {
    // These are the steps needed to obtain the volume control. Failures of calls on the control
    // itself have their own test.
    const AudioStep steps[] = {AudioStep::CreateEnumerator, AudioStep::DefaultEndpoint, AudioStep::ActivateVolume};
    for (const AudioStep step : steps) {
        for (const HResult failure : {kHrNotFound, kHrFail}) {
            SCOPED_TRACE(static_cast<int>(step));
            FakeAudioSystem audio;
            audio.results[step] = failure;
            ScopedAudioSystemOverride use(audio);
            // A failed read gives 0.0, the same value as a silent device, so a script cannot tell
            // the two apart from this answer.
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetVolume, {I(0)}).value, R(0.0));
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetVolume, {I(0), R(0.5)}).value, B(false));
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsMuted, {I(0)}).value, B(false));
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetMute, {I(0), B(true)}).value, B(false));
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleMute, {I(0)}).value, B(false));
            EXPECT_EQ(*CallBuiltin(Bi_MultimediaChangeVolume, {I(0), R(0.1)}).value, B(false));
            const Value name = *CallBuiltin(Bi_MultimediaGetDefaultDeviceName, {I(0)}).value;
            // The name does not need the volume control.
            EXPECT_EQ(name, step == AudioStep::ActivateVolume ? T(u"Speakers (Fake Audio)") : T(u""));
            // Refused writes are recorded too, so empty lists mean that no write was even tried.
            EXPECT_TRUE(audio.levelsSet.empty());
            EXPECT_TRUE(audio.mutesSet.empty());
            ExpectComBalanced(audio);
        }
    }
}

TEST(EndpointVolumeBuiltins, AFailedCallOnTheControlAnswersFalseOrNothing) {
    FakeAudioSystem audio;
    // The fake holds 0.6 and muted, both different from the neutral answers, so 0.0 and false
    // below cannot be values that were really read.
    audio.level = 0.6f;
    audio.muted = true;
    audio.results = {{AudioStep::GetLevel, kHrFail}, {AudioStep::GetMute, kHrFail}, {AudioStep::ReadName, kHrFail}};
    ScopedAudioSystemOverride use(audio);
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetVolume, {I(0)}).value, R(0.0));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaIsMuted, {I(0)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaGetDefaultDeviceName, {I(0)}).value, T(u""));
    // An unread state is not guessed at: toggling and changing set nothing.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleMute, {I(0)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaChangeVolume, {I(0), R(0.1)}).value, B(false));
    EXPECT_TRUE(audio.mutesSet.empty());
    EXPECT_TRUE(audio.levelsSet.empty());
    // A refused set is tried and answers false (Wine's SetMasterVolumeLevelScalar is E_NOTIMPL).
    audio.results = {{AudioStep::SetLevel, kHrNotImplemented}, {AudioStep::SetMute, kHrFail}};
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetVolume, {I(0), R(0.5)}).value, B(false));
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaSetMute, {I(0), B(false)}).value, B(false));
    // The read failures were dropped when the results were replaced, so the toggle can read the
    // state again. It finds true, because the refused set before it changed nothing, and so it
    // tries false.
    EXPECT_EQ(*CallBuiltin(Bi_MultimediaToggleMute, {I(0)}).value, B(false));
    // The fake notes a level before it decides the outcome, so the refused 0.5 is listed.
    EXPECT_EQ(audio.levelsSet, std::vector<float>{0.5f});
    // The first false is from the set and the second from the toggle.
    EXPECT_EQ(audio.mutesSet, (std::vector<bool>{false, false}));
    ExpectComBalanced(audio);
}

TEST(EndpointVolumeBuiltins, TheWrongArgumentTypesFailBeforeAnythingIsAsked) {
    FakeAudioSystem audio;
    ScopedAudioSystemOverride use(audio);
    // A real is not converted to an integer endpoint, even when its value is whole.
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaGetVolume, {R(0.0)}).value);
    // The level is missing here, and the next call passes an integer where a boolean is required.
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaSetVolume, {I(0)}).value);
    EXPECT_FALSE(CallBuiltin(Bi_MultimediaSetMute, {I(0), I(1)}).value);
    EXPECT_EQ(audio.apartmentsEntered, 0);
}

}  // namespace
}  // namespace vn::scripting::testing
