// Plugin processes as the program starts them: hidden or shown as their executable's subsystem asks, with
// the configuration folder on their command line, and inside a job that ends whatever they started.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "Base/Processes/ProcessStartLock.h"
#include "Base/Text/Utf.h"
#include "Base/Win32/WideText.h"
#include "Harness/ProgramHarness.h"
#include "Plugins/Supervisor/PluginPaths.h"
#include "Plugins/Supervisor/PluginStartRules.h"
#include "Plugins/Win32/MmfPresentationChannel.h"
#include "Plugins/Win32/Win32PluginLauncher.h"
#include "Support/Eventually.h"
#include "Support/Win32/PluginPeerCopy.h"

namespace vn::app {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::PluginPeerCopy;
using testing::TemporaryFolder;

// One row for each kind of executable: which copy to make, what its header must read as, and the
// line the peer logs for the show state it was given. A hidden start logs 0, a normal one 1.
struct ShowCase {
    bool gui;
    std::uint16_t subsystem;
    const char* shownAs;
};

TEST(Win32PluginLauncherWin32, APluginStartsAsItsSubsystemAsksWithTheConfigurationFolderAndItsChildEndsWithIt) {
    for (const ShowCase& c : {ShowCase{false, kConsoleSubsystem, "show 0"}, ShowCase{true, kWindowsGuiSubsystem, "show 1"}}) {
        SCOPED_TRACE(c.shownAs);
        TemporaryFolder folder;
        PluginPeerCopy peer(folder.Path(), L"Peer", c.gui);
        ASSERT_TRUE(peer.Ready());
        // The process id keeps parallel runs apart, and the suffix keeps the two rows apart.
        const std::u16string channelName = u"VantrelLauncherTest." + base::ToUtf16(std::to_wstring(::GetCurrentProcessId())) +
                                           (c.gui ? u".Gui" : u".Console");
        MmfPresentationChannel channel(false);
        // Created before the launch, under the name the peer is steered to. Being declared before
        // the process object, the channel is also destroyed after it.
        ASSERT_TRUE(channel.Create(channelName));
        ASSERT_TRUE(peer.Steer("channel=" + base::Utf16ToUtf8(channelName) + "\n"));
        Win32PluginLauncher launcher([] { return false; });
        const std::u16string exe = base::ToUtf16(peer.ExePath());
        ASSERT_EQ(launcher.ReadPeSubsystem(exe), c.subsystem);
        // Forward slashes, a space and a trailing slash on purpose: the argument must come out
        // with backslashes and in quotes.
        const std::u16string configFolder = base::ToUtf16(folder.Path()) + u"/config folder/";
        const std::u16string parameters = BuildConfigDirectoryArgument(configFolder);
        const PluginWindowShow show = c.subsystem == kWindowsGuiSubsystem ? PluginWindowShow::Normal : PluginWindowShow::Hidden;
        std::unique_ptr<IPluginProcess> process = launcher.Start(exe, parameters, show);
        ASSERT_TRUE(process);
        ASSERT_TRUE(Eventually([&] { return peer.Logged(c.shownAs); }, 10s, 10ms));
        const std::optional<std::string> args = peer.LoggedAfter("args ");
        ASSERT_TRUE(args);
        // The last backslash is doubled because a single one before the closing quote would escape
        // that quote when Windows programs split their command line.
        const std::string expectedFolder = base::Utf16ToUtf8(base::ToUtf16(folder.Path())) + "\\config folder\\\\";
        EXPECT_NE(args->find("-ConfigDirectory \"" + expectedFolder + "\""), std::string::npos) << *args;
        ASSERT_TRUE(peer.Command("child"));
        std::optional<std::string> childId;
        // The lambda stores what it finds, so the id that ends the wait is the one used below.
        ASSERT_TRUE(Eventually([&] { return (childId = peer.LoggedAfter("child pid=")).has_value(); }, 10s, 10ms));
        // Opened while the child still runs: the handle stays valid after the child ends and keeps
        // its process id from being reused, so the wait below cannot concern another process.
        HANDLE child = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(*childId)));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(process->Id(), static_cast<std::uint32_t>(std::stoul(*peer.LoggedAfter("pid "))));
        EXPECT_FALSE(process->HasEnded());
        // Only the plugin is ended here; the test never touches the child, so its end must follow
        // from the plugin's.
        process->Terminate();
        EXPECT_TRUE(process->WaitForExit(2s));
        EXPECT_EQ(::WaitForSingleObject(child, 2000), WAIT_OBJECT_0) << "the job ends the plugin's child too";
        ::CloseHandle(child);
    }
}

// A file without a readable program header, or no file at all, falls back to the console subsystem
// instead of reporting an error. A start that fails returns an empty pointer.
TEST(Win32PluginLauncherWin32, AFileThatIsNoProgramStartsNothingAndReadsAsConsole) {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.WriteFile(L"notes.vnplugin", "not a program"));
    Win32PluginLauncher launcher([] { return false; });
    const std::u16string path = base::ToUtf16(folder.File(L"notes.vnplugin"));
    EXPECT_EQ(launcher.ReadPeSubsystem(path), kConsoleSubsystem);
    EXPECT_EQ(launcher.ReadPeSubsystem(path + u".missing"), kConsoleSubsystem);
    EXPECT_FALSE(launcher.Start(path + u".missing", u"", PluginWindowShow::Hidden));
}

// A script's shell start holds the process start lock (an elevation prompt can keep it for minutes); a
// plugin launch, made on the main thread at start-up, that falls back to the shell gives up instead of
// stalling the input until the other start ends.
TEST(Win32PluginLauncherWin32, AShellStartBehindAnotherProgramsStartGivesUpInsteadOfWaitingForIt) {
    // Held by the test's thread until the case returns, so the launch below runs its whole course
    // against a taken lock. The empty stop token means that taking it cannot be cancelled.
    base::ExclusiveProcessStart scriptStart{std::stop_token()};
    ASSERT_TRUE(scriptStart.Held());
    // Shared with the thread by value, because a detached thread may outlive this case. 0 means
    // that the launch has not returned yet.
    auto outcome = std::make_shared<std::atomic<int>>(0);  // 1 nothing started, 2 started
    // Detached, not joined: if the launch did wait for the lock, a join would hang for good, as
    // this thread holds it.
    std::thread([outcome] {
        Win32PluginLauncher launcher([] { return false; });
        *outcome = launcher.Start(u"C:\\vn-no-such-folder\\plugin.exe", u"", PluginWindowShow::Hidden) ? 2 : 1;
    }).detach();
    EXPECT_TRUE(Eventually([&] { return outcome->load() != 0; }, 10s, 10ms));
    // Fails on 0 as well, so a launch that is still waiting after 10 s is not taken for one that
    // gave up.
    EXPECT_EQ(outcome->load(), 1);
}

}  // namespace
}  // namespace vn::app
