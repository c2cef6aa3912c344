/*
 * Decides whether the configuration window can be started, and builds the command-line text and
 * the bytes handed to it. CanStartConfigWindow runs its checks in order and stops at the first
 * that refuses; for a portable folder the last one is HasDotNetDesktopRuntime, which tries up to
 * two roots with HasDotNetDesktopFrameworks. No state is kept between calls: facts about the
 * machine come through the platform seam each time, and problems go out through the show callback.
 */
#include "ConfigWindow/ConfigWindowLaunchRules.h"

#include <algorithm>

namespace vn::app {
namespace {

constexpr std::size_t kMaxCultureChars = 32;
constexpr std::size_t kMaxPathChars = 260;
constexpr std::u16string_view kRequiredMajorPrefix = u"10.";
constexpr std::u16string_view kFrameworks[] = {u"Microsoft.NETCore.App", u"Microsoft.WindowsDesktop.App"};

// An empty folder gives the name alone, and a folder that already ends in a slash gets no second
// one.
std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    path += name;
    return path;
}

bool IsCultureChar(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
}

}  // namespace

std::u16string_view ConfigWindowPageParameters(ConfigWindowPage page) noexcept {
    switch (page) {
    case ConfigWindowPage::GestureProfiles: return u"--page=profiles";
    case ConfigWindowPage::Welcome: return u"--page=welcome";
    case ConfigWindowPage::None: break;
    }
    return {};
}

// The culture is appended unquoted and unchecked, so it must hold no spaces; what
// CommandLineCulture returns meets that.
std::u16string ConfigHelpParameters(ConfigHelpTopic topic, std::u16string_view culture) {
    std::u16string parameters = topic == ConfigHelpTopic::Script ? u"--help=script" : u"--help=home";
    if (!culture.empty()) parameters += u" --culture=" + std::u16string(culture);
    return parameters;
}

std::u16string CommandLineCulture(std::u16string_view localeName) {
    // One character outside the set discards the whole name: "en-US" passes, "de-DE_phoneb" gives
    // empty because of its underscore.
    if (localeName.size() > kMaxCultureChars || !std::all_of(localeName.begin(), localeName.end(), IsCultureChar)) return {};
    return std::u16string(localeName);
}

bool HasDotNetDesktopFrameworks(IConfigWindowPlatform& platform, std::u16string_view root) {
    for (const std::u16string_view framework : kFrameworks) {
        const std::u16string folder = Join(Join(root, u"shared"), framework);
        if (!platform.DirectoryExists(folder)) return false;
        const std::optional<std::vector<std::u16string>> versions = platform.Subdirectories(folder);
        // A folder that cannot be listed or has no subfolders fails. Only the start of a name is
        // compared, so "10.0.0-rc.1" counts too.
        if (!versions || std::none_of(versions->begin(), versions->end(),
                                      [](const std::u16string& name) { return name.starts_with(kRequiredMajorPrefix); }))
            return false;
    }
    return true;
}

std::u16string FindInstalledDotNetRoot(IConfigWindowPlatform& platform) {
    // A usable location ends the search here, whether or not the frameworks are under it; the
    // Program Files folder is tried only when the location is empty or too long.
    if (std::u16string location = platform.InstalledDotNetLocation(); !location.empty() && location.size() < kMaxPathChars)
        return location;
    const std::u16string programFiles = platform.EnvironmentVariable(u"ProgramW6432");
    if (programFiles.empty() || programFiles.size() >= kMaxPathChars) return {};
    return Join(programFiles, u"dotnet");
}

bool HasDotNetDesktopRuntime(IConfigWindowPlatform& platform, std::u16string_view folder) {
    if (HasDotNetDesktopFrameworks(platform, Join(folder, u"dotnet"))) return true;
    const std::u16string installed = FindInstalledDotNetRoot(platform);
    return !installed.empty() && HasDotNetDesktopFrameworks(platform, installed);
}

bool CanStartConfigWindow(IConfigWindowPlatform& platform, std::u16string_view programPath, bool portableFolder,
                          std::u16string_view programVersion, const ShowConfigWindowProblemFn& show) {
    const std::size_t cut = programPath.find_last_of(u"\\/");
    const std::u16string_view folder = cut == std::u16string_view::npos ? std::u16string_view() : programPath.substr(0, cut);
    if (!platform.FileExists(programPath)) {
        // An installed program without its window says nothing: the installer decides what is there.
        if (portableFolder && show) (void)show(ConfigWindowProblem::ProgramMissing, {});
        return false;
    }
    // The texts must match exactly, so "1.13" differs from "1.13.0". Without a callback nobody can
    // answer Yes, and the start is refused. After a Yes the runtime check below still applies.
    if (programVersion != kOwnVersionText) {
        if (!show || show(ConfigWindowProblem::VersionsDiffer, programVersion) != kMessageBoxYes) return false;
    }
    if (portableFolder && !HasDotNetDesktopRuntime(platform, folder)) {
        if (show) (void)show(ConfigWindowProblem::RuntimeMissing, {});
        return false;
    }
    return true;
}

std::array<std::uint8_t, 24> BuildAttachRecord(const control::SessionToken& token) noexcept {
    // The mark fills bytes 0 to 7, which leaves 16 bytes for the token.
    std::array<std::uint8_t, 24> record{'V', 'N', 'A', 'T', 'T', 'A', 'C', 'H'};
    std::copy(token.begin(), token.end(), record.begin() + 8);
    return record;
}

}  // namespace vn::app
