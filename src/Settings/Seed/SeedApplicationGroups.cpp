// The seed's application groups: every qualifier an exact, case-insensitive match of an executable's
// file name or a window class, any one qualifier enough.
#include <initializer_list>

#include "Settings/Seed/SeedTables.h"

namespace vn::config {
namespace {

// Makes one qualifier per value, in the order given, each holding its own copy of the text. The
// two helpers below only fix the kind, so a group mixing executables and window classes would have
// to join two lists.
std::vector<Qualifier> Qualifiers(QualifierKind kind, std::initializer_list<std::string_view> values) {
    std::vector<Qualifier> qualifiers;
    qualifiers.reserve(values.size());
    for (std::string_view value : values) qualifiers.push_back({kind, MatchType::Exact, std::string(value), false});
    return qualifiers;
}

std::vector<Qualifier> Executables(std::initializer_list<std::string_view> names) {
    return Qualifiers(QualifierKind::ExecutableName, names);
}

std::vector<Qualifier> WindowClasses(std::initializer_list<std::string_view> names) {
    return Qualifiers(QualifierKind::WindowClassName, names);
}

std::vector<SeedGroupEntry> BuildGroups() {
    using T = DefaultSeedText;
    constexpr std::uint32_t v = kCurrentSeedVersion;
    // Value 1 of qualifier_match_mode. With 0 (all), the browser group would need one executable
    // to be named both chrome.exe and msedge.exe, so it could not match.
    constexpr std::int32_t kAny = 1;
    std::vector<SeedGroupEntry> groups;
    // One slot for each of the 14 rows below. This is capacity only: another row would still fit,
    // at the cost of a reallocation.
    groups.reserve(14);
    // The two ignored groups: input inside a remote session or a virtual machine belongs to that system.
    groups.push_back({v, "seed-group-remote-desktop", T::GroupRemoteDesktop, false, true,
                      Executables({"mstsc.exe", "msrdc.exe"}), kAny});
    groups.push_back({v, "seed-group-virtual-machines", T::GroupVirtualMachinesAndRemoteControl, false, true,
                      Executables({"vmconnect.exe", "vmware.exe", "vmplayer.exe", "VirtualBoxVM.exe", "TeamViewer.exe",
                                   "AnyDesk.exe", "parsecd.exe"}),
                      kAny});
    // Rows are filled by position: the two flags are is_global, then is_ignored, and swapping them
    // still compiles. Window classes are used here and for File Explorer because the desktop, the
    // taskbar and the folder windows all belong to explorer.exe, so the executable name could not
    // tell them apart.
    groups.push_back({v, "seed-group-desktop", T::GroupWindowsDesktopAndTaskbar, false, false,
                      WindowClasses({"Progman", "WorkerW", "Shell_TrayWnd", "Shell_SecondaryTrayWnd"}), kAny});
    groups.push_back(
        {v, "seed-group-explorer", T::GroupFileExplorer, false, false, WindowClasses({"CabinetWClass"}), kAny});
    groups.push_back({v, "seed-group-browsers", T::GroupWebBrowsers, false, false,
                      Executables({"chrome.exe", "msedge.exe", "firefox.exe", "brave.exe", "opera.exe", "vivaldi.exe"}),
                      kAny});
    groups.push_back({v, "seed-app-excel", T::GroupMicrosoftExcel, false, false, Executables({"EXCEL.EXE"}), kAny});
    groups.push_back({v, "seed-app-word", T::GroupMicrosoftWord, false, false, Executables({"WINWORD.EXE"}), kAny});
    groups.push_back(
        {v, "seed-app-powerpoint", T::GroupMicrosoftPowerPoint, false, false, Executables({"POWERPNT.EXE"}), kAny});
    groups.push_back(
        {v, "seed-app-outlook", T::GroupMicrosoftOutlookClassic, false, false, Executables({"OUTLOOK.EXE"}), kAny});
    groups.push_back({v, "seed-app-vscode", T::GroupVisualStudioCode, false, false, Executables({"Code.exe"}), kAny});
    groups.push_back({v, "seed-app-acrobat", T::GroupAdobeAcrobat, false, false,
                      Executables({"Acrobat.exe", "AcroRd32.exe"}), kAny});
    groups.push_back(
        {v, "seed-app-photoshop", T::GroupAdobePhotoshop, false, false, Executables({"Photoshop.exe"}), kAny});
    groups.push_back(
        {v, "seed-app-illustrator", T::GroupAdobeIllustrator, false, false, Executables({"Illustrator.exe"}), kAny});
    // The global group has no qualifiers: its is_global flag identifies it, not a match. It stays
    // the last row.
    groups.push_back({v, kSeedGlobalGroupId, T::GroupGlobal, true, false, {}, kAny});
    return groups;
}

}  // namespace

// BuildGroups runs once, on the first call. Callers share that one vector, so references to its
// rows stay valid until static destruction.
const std::vector<SeedGroupEntry>& SeedApplicationGroups() {
    static const std::vector<SeedGroupEntry> groups = BuildGroups();
    return groups;
}

}  // namespace vn::config
