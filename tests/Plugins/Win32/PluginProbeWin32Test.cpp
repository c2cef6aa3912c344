// Asking a plugin executable for its channel name, as adding it does: the real probe (the plugin started
// hidden with -GetChannelName and a temporary file) with what the plugin wrote read back and judged, the
// add's answer for each outcome, the probe that never ends, and the temporary files left behind (none).
#include <windows.h>
#include <tlhelp32.h>

#include <future>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Plugins/Supervisor/PluginStartRules.h"
#include "Plugins/Win32/PluginSupervisorRig.h"
#include "Support/Eventually.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::PluginPeerCopy;

// The probe's temporary files now in the temporary folder.
std::set<std::wstring> ProbeFilesInTemp() {
    // Names without the folder. The cases take this set before and after their probes and compare
    // the two, so files that were there already do no harm.
    std::set<std::wstring> names;
    wchar_t folder[MAX_PATH + 1] = {};
    // An empty set stands for a failure here, and also for a folder without such files.
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0) return names;
    WIN32_FIND_DATAW found{};
    // GetTempPathW ends the folder with a backslash, so the pattern can follow directly.
    HANDLE search = ::FindFirstFileW((std::wstring(folder) + L"vnp*.tmp").c_str(), &found);
    // Also the answer when nothing matches. There is then no search to close.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first match, so it is taken before the next one is
    // asked for.
    do {
        names.insert(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// The temporary file named on the probe's last logged command line.
std::optional<std::wstring> LastProbeFile(const PluginPeerCopy& peer) {
    // Overwritten by each later match, so the last probe wins. The log of one peer grows over
    // several probes, and a case wants the newest.
    std::optional<std::wstring> file;
    constexpr std::string_view kMarker = "-GetChannelName \"";
    for (const std::string& line : peer.LogLines()) {
        if (line.rfind("probe ", 0) != 0) continue;
        const std::size_t at = line.find(kMarker);
        if (at == std::string::npos) continue;
        // Takes what lies between the quotes: from -GetChannelName "C:\T\vnp1.tmp" it gets
        // C:\T\vnp1.tmp. A file name cannot hold a quote, so the next one ends the path.
        const std::size_t start = at + kMarker.size();
        const std::size_t end = line.find('"', start);
        if (end != std::string::npos) file = base::ToWide(base::Utf8ToUtf16(line.substr(start, end - start)));
    }
    return file;
}

// True for folders as well as files.
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The running processes made from an executable of that file name.
std::vector<DWORD> ProcessesNamed(std::wstring_view exeName) {
    std::vector<DWORD> ids;
    const base::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A failed snapshot is INVALID_HANDLE_VALUE and not null, so both are tested. The caller then
    // gets an empty list.
    if (!snapshot || snapshot.Get() == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    // szExeFile is the file name without its folder, and case is ignored as Windows does for file
    // names.
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        if (::_wcsicmp(entry.szExeFile, std::wstring(exeName).c_str()) == 0) ids.push_back(entry.th32ProcessID);
    return ids;
}

// The cases call the launcher directly to see the raw outcome of a probe, and the supervisor to
// see what an add makes of it.
class PluginProbeWin32 : public rig::SupervisorRig {};

struct ProbeCase {
    const char* what;
    std::string steering;                 // besides the channel
    // Tells whether the plugin answered at all. A bad or empty name is still Answered; judging the
    // bytes is the parser's work.
    ChannelNameProbeOutcome outcome;
    std::optional<std::string> written;   // the bytes read back, when answered
    std::uint32_t parsed = 0;             // ParseProbedChannelName's code, when answered
    std::optional<std::u16string> name;   // its name, when usable
    // Rows with a usable name leave the default, as the loop moves on before reading it.
    AddPluginCode added = AddPluginCode::ProbeFailed;  // TryAddPlugin's code, for cases that add nothing
};

// Each row is checked in three steps: the bytes the probe read, the parser's code for them (0
// usable, 2 empty, 4 not allowed), and the code the add gives. An empty answer counts as a failed
// probe, a forbidden name as an invalid channel name.
TEST_F(PluginProbeWin32, EachAnswerOfTheProbeIsJudgedAndNoFailedAddRegistersOrStartsAnything) {
    Start();
    const std::set<std::wstring> tempBefore = ProbeFilesInTemp();
    const std::string channel = rig::UniqueChannelName("Probed");
    // The longest name accepted; a row below adds one character to reach 201 and is refused.
    const std::string longest(200, 'n');
    // The probe must hand back the bytes untouched. In the CR LF row it returns all 8, and the
    // parser is what cuts them to the 4 of "Peer".
    const std::vector<ProbeCase> cases = {
        {"its channel name", "", ChannelNameProbeOutcome::Answered, channel, 0, base::Utf8ToUtf16(channel)},
        {"a name with CR LF and spaces after it", "probe_name_hex=5065 65 72 0d0a 20 20\n", ChannelNameProbeOutcome::Answered,
         std::string("Peer\r\n  "), 0, u"Peer"},
        {"a name of 200 characters", "probe_name=" + longest + "\n", ChannelNameProbeOutcome::Answered, longest, 0,
         base::Utf8ToUtf16(longest)},
        {"a name with a slash", "probe_name=Vantrel/Peer\n", ChannelNameProbeOutcome::Answered, std::string("Vantrel/Peer"), 4,
         std::nullopt, AddPluginCode::InvalidChannelName},
        {"a name with a control character", "probe_name_hex=41 09 42\n", ChannelNameProbeOutcome::Answered, std::string("A\tB"), 4,
         std::nullopt, AddPluginCode::InvalidChannelName},
        {"a name of 201 characters", "probe_name=" + longest + "x\n", ChannelNameProbeOutcome::Answered, longest + "x", 4,
         std::nullopt, AddPluginCode::InvalidChannelName},
        {"the control channel's name", "probe_name=Vantrel.ConfigControl\n", ChannelNameProbeOutcome::Answered,
         std::string("Vantrel.ConfigControl"), 4, std::nullopt, AddPluginCode::InvalidChannelName},
        {"an empty file", "probe_name_hex=\n", ChannelNameProbeOutcome::Answered, std::string(), 2, std::nullopt,
         AddPluginCode::ProbeFailed},
        {"exit code 1 and nothing written", "probe_exit=1\n", ChannelNameProbeOutcome::Failed, std::nullopt, 0, std::nullopt,
         AddPluginCode::ProbeFailed},
    };
    // One executable serves all rows and is steered anew before each.
    PluginPeerCopy peer = Peer(L"Probed", "");
    const std::u16string exe = base::ToUtf16(peer.ExePath());
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(peer.Steer("channel=" + channel + "\n" + c.steering));
        const ChannelNameProbe probe = launcher_.ProbeChannelName(exe);
        EXPECT_EQ(probe.outcome, c.outcome);
        // Read before TryAddPlugin, which runs a probe of its own and would put another file on
        // the last logged line.
        const std::optional<std::wstring> file = LastProbeFile(peer);
        ASSERT_TRUE(file) << "the plugin was run as a probe";
        EXPECT_FALSE(Exists(*file)) << "the temporary file is deleted";
        // A probe that failed has no bytes to compare or parse.
        if (c.written) {
            EXPECT_EQ(probe.bytes, *c.written);
            const ProbedChannelName parsed = ParseProbedChannelName(probe.bytes);
            EXPECT_EQ(parsed.code, c.parsed);
            if (c.name) {
                EXPECT_EQ(parsed.name, *c.name);
            }
        }
        if (c.name) continue;  // an acceptable name is added (and started) by the management cases
        const AddPluginResult added = supervisor_->TryAddPlugin(exe);
        EXPECT_EQ(added.code, c.added);
        EXPECT_TRUE(added.pluginId.empty());
    }
    EXPECT_TRUE(peer.Launches().empty()) << "a probe is never a launch, and no failed add launches";
    EXPECT_TRUE(supervisor_->ListPlugins().empty());
    // Runs whatever was posted, so that a save or an update made by a failed add would be seen by
    // the next two checks.
    host_.RunPosted();
    EXPECT_TRUE(host_.Saved().empty());
    EXPECT_TRUE(host_.PresentationUpdates().empty());
    EXPECT_EQ(ProbeFilesInTemp(), tempBefore) << "no probe leaves its temporary file";
}

TEST_F(PluginProbeWin32, AMissingFileAndAFolderAreNoPluginAndAreNeverRun) {
    Start();
    // A folder whose name ends in .exe: the name alone must not make it pass for a plugin.
    const std::wstring subfolder = folder_.File(L"Plugins.exe");
    ASSERT_TRUE(::CreateDirectoryW(subfolder.c_str(), nullptr));
    EXPECT_EQ(launcher_.FileKind(ProgramFolder() + u"\\Missing.exe"), PluginFileKind::Missing);
    EXPECT_EQ(launcher_.FileKind(base::ToUtf16(subfolder)), PluginFileKind::Folder);
    EXPECT_EQ(supervisor_->TryAddPlugin(u"Missing.exe").code, AddPluginCode::NoSuchFile) << "relative to the program's folder";
    EXPECT_EQ(supervisor_->TryAddPlugin(ProgramFolder() + u"\\Missing.exe").code, AddPluginCode::NoSuchFile);
    // The add gives a folder the same code as a missing file, although FileKind tells the two
    // apart.
    EXPECT_EQ(supervisor_->TryAddPlugin(base::ToUtf16(subfolder)).code, AddPluginCode::NoSuchFile);
    // Called without the supervisor's check of the file in front of it, the launcher must itself
    // report that nothing could be started.
    EXPECT_EQ(launcher_.ProbeChannelName(ProgramFolder() + u"\\Missing.exe").outcome, ChannelNameProbeOutcome::Failed);
    EXPECT_TRUE(supervisor_->ListPlugins().empty());
}

// The one slow case: the probe is given its full 10 s.
TEST_F(PluginProbeWin32, AProbeThatDoesNotEndInTenSecondsIsEndedAndTheAddTimesOut) {
    Start();
    const std::set<std::wstring> tempBefore = ProbeFilesInTemp();
    // The peer would answer after 11 s, one second past the limit, so an answer can only mean that
    // the limit was not kept.
    PluginPeerCopy peer = Peer(L"SlowProbe", "channel=" + rig::UniqueChannelName("Slow") + "\nprobe_sleep_ms=11000\n");
    const std::u16string exe = base::ToUtf16(peer.ExePath());
    // TryAddPlugin blocks until the probe is over, so it runs on another thread while this one
    // looks for the process. The async policy makes it start at once. Should an assertion below
    // leave the case early, the future's destructor waits for the add, and exe, declared before
    // it, is still alive.
    std::future<AddPluginResult> adding = std::async(std::launch::async, [&] { return supervisor_->TryAddPlugin(exe); });
    // Once the peer has logged its sleep, its process is sure to be in the snapshot taken next.
    ASSERT_TRUE(Eventually([&] { return peer.Logged("probe sleep 11000"); }, 10s, 10ms));
    const std::vector<DWORD> probes = ProcessesNamed(L"SlowProbe.exe");
    ASSERT_EQ(probes.size(), 1u);
    // SYNCHRONIZE is enough to wait for the end. The handle is opened while the probe still sleeps
    // and stays valid after it was ended.
    const base::UniqueHandle probe(::OpenProcess(SYNCHRONIZE, FALSE, probes.front()));
    ASSERT_TRUE(probe);
    // The 10 s of the probe, with as much again for a slow machine.
    ASSERT_EQ(adding.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(adding.get().code, AddPluginCode::ProbeTimedOut);
    EXPECT_TRUE(rig::HasEnded(probe, 5000)) << "the probe was ended";
    EXPECT_TRUE(ProcessesNamed(L"SlowProbe.exe").empty());
    EXPECT_FALSE(peer.LoggedAfter("probe wrote")) << "it was ended before it could answer";
    // The probe was ended from outside, so deleting the file cannot be left to it.
    const std::optional<std::wstring> file = LastProbeFile(peer);
    ASSERT_TRUE(file);
    EXPECT_FALSE(Exists(*file));
    EXPECT_EQ(ProbeFilesInTemp(), tempBefore);
    EXPECT_TRUE(supervisor_->ListPlugins().empty());
    EXPECT_TRUE(peer.Launches().empty());
}

}  // namespace
}  // namespace vn::app
