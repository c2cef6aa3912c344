#pragma once
// What decides how the configuration window program is started and whether it can run: its command
// lines, the culture it is handed, the .NET desktop runtime it needs (beside a portable program or
// installed), the version check before a start, and the record that hands it its session token.
//
// The file system, the registry and the environment are reached through a seam, so the decisions are
// the same in tests as on Windows.
//
// Thread: the main thread (the seam's calls block briefly on the file system).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigWindow/ControlWire.h"
#include "Resources/Version.h"

namespace vn::app {

enum class ConfigWindowPage : std::uint32_t { None = 0, GestureProfiles = 1, Welcome = 2 };
enum class ConfigHelpTopic : std::uint32_t { Home = 0, Script = 1 };
enum class ConfigWindowProblem : std::uint8_t { ProgramMissing = 0, RuntimeMissing = 1, VersionsDiffer = 2 };

// What the launch decisions read of the machine.
class IConfigWindowPlatform {
public:
    virtual ~IConfigWindowPlatform() = default;
    virtual bool FileExists(std::u16string_view path) = 0;
    virtual bool DirectoryExists(std::u16string_view path) = 0;
    // The names of the folder's direct subfolders; none when it cannot be listed.
    virtual std::optional<std::vector<std::u16string>> Subdirectories(std::u16string_view path) = 0;
    // "InstallLocation" of the x64 .NET setup key in the 32-bit registry view; empty when absent.
    virtual std::u16string InstalledDotNetLocation() = 0;
    // An environment variable; empty when it is missing.
    virtual std::u16string EnvironmentVariable(std::u16string_view name) = 0;
};

// This build's version, three decimal parts ("1.13.0"): the configuration window must be the same.
inline constexpr std::u16string_view kOwnVersionText = u"" VN_VERSION_TEXT;

// "--page=profiles", "--page=welcome" or nothing.
std::u16string_view ConfigWindowPageParameters(ConfigWindowPage page) noexcept;
// "--help=script" or "--help=home", then " --culture=" and the culture when there is one.
std::u16string ConfigHelpParameters(ConfigHelpTopic topic, std::u16string_view culture);
// The locale name when it has at most 32 characters of a-z, A-Z, 0-9 and '-'; else empty.
std::u16string CommandLineCulture(std::u16string_view localeName);

// Both desktop frameworks under root\shared, each with a version folder of the required major version
// ("10.0.1" counts, "100.0" does not).
bool HasDotNetDesktopFrameworks(IConfigWindowPlatform& platform, std::u16string_view root);
// The registry's install location, else %ProgramW6432%\dotnet (a value of 260 characters or more counts
// as absent), else empty.
std::u16string FindInstalledDotNetRoot(IConfigWindowPlatform& platform);
// A "dotnet" folder beside the program first, then the installed runtime.
bool HasDotNetDesktopRuntime(IConfigWindowPlatform& platform, std::u16string_view folder);

// Shows the problem's message box and gives the pressed button (Yes is 6); the version is the
// configuration window's for VersionsDiffer, else empty.
using ShowConfigWindowProblemFn = std::function<int(ConfigWindowProblem problem, std::u16string_view windowVersion)>;
inline constexpr int kMessageBoxYes = 6;

// The checks before the program is started, each problem shown as it is found: a missing program (told
// only in a portable folder), a version that differs (the user may start it anyway), and in a portable
// folder a missing runtime.
bool CanStartConfigWindow(IConfigWindowPlatform& platform, std::u16string_view programPath, bool portableFolder,
                          std::u16string_view programVersion, const ShowConfigWindowProblemFn& show);

// The 24 bytes written into the attach pipe: "VNATTACH" and the token.
std::array<std::uint8_t, 24> BuildAttachRecord(const control::SessionToken& token) noexcept;

}  // namespace vn::app
