/*
 * Decides from its arguments alone whether a plugin should run, which subsystem an executable's
 * header names and whether a probed channel name is usable. The settings are first reduced to a
 * demand, against which each registration is then weighed. The header and name readers report bad
 * input through their return values.
 */
#include "Plugins/Supervisor/PluginStartRules.h"

#include <algorithm>
#include <array>

#include "Base/Text/OrdinalCase.h"
#include "Base/Text/Utf.h"
#include "Plugins/Protocol/PluginProtocol.h"
#include "Settings/Settings.h"

namespace vn::app {

using presentation::Bit;
using presentation::Capability;

PresentationDemand ReadPresentationDemand(const config::Settings& settings) {
    PresentationDemand demand;
    demand.rendererPluginId = settings.renderer_plugin;
    demand.rendererNeeded = settings.EffectiveTrailMode() == config::TrailMode::Style ||
                            (settings.hint_window.enabled && settings.gesture_trail.hint_owner == config::PresentationOwner::Plugin) ||
                            settings.display_message.owner == config::PresentationOwner::Plugin;
    return demand;
}

// Claims of 0 count as claiming no presentation, so a plugin that has never connected wants to
// run. One that claims only presentation waits until it is the needed renderer or is demanded.
bool WantsToRun(const config::PluginRegistration& registration, const PresentationDemand& demand, bool demanded) noexcept {
    const bool isRenderer = !demand.rendererPluginId.empty() && demand.rendererPluginId == registration.id;
    const bool providesScripts = !registration.builtin_prefix.empty() || !registration.engine_key.empty();
    const std::uint32_t claims = registration.last_known_claims;
    const bool offersEventsOrRuns = (claims & (Bit(Capability::Events) | Bit(Capability::ActionRuns))) != 0;
    const bool claimsNoPresentation = (claims & kPresentationCapabilities) == 0;
    return (isRenderer && demand.rendererNeeded) || providesScripts || offersEventsOrRuns || claimsNoPresentation || demanded;
}

std::uint16_t ReadPeSubsystem(const FileRegionReader& read) {
    std::array<std::uint8_t, 70> buffer{};
    std::span<std::uint8_t> dosHeader(buffer.data(), 64);
    if (!read(0, dosHeader)) return kConsoleSubsystem;
    if (ReadU16(dosHeader, 0) != 0x5A4D) return kConsoleSubsystem;
    const auto headerOffset = static_cast<std::int32_t>(ReadU32(dosHeader, 60));
    // Rejects zero, negative and far offsets before the second read. The offset is already copied
    // out, since that read overwrites the shared buffer.
    if (headerOffset < 1 || headerOffset > 8191) return kConsoleSubsystem;
    std::span<std::uint8_t> signatureAndFileHeader(buffer.data(), 24);
    if (!read(static_cast<std::uint64_t>(headerOffset), signatureAndFileHeader)) return kConsoleSubsystem;
    if (ReadU32(signatureAndFileHeader, 0) != 0x4550) return kConsoleSubsystem;
    // The subsystem is the two bytes at 68, so the optional header must have at least 70.
    if (ReadU16(signatureAndFileHeader, 4 + 16) < 70) return kConsoleSubsystem;
    std::span<std::uint8_t> optionalHeader(buffer.data(), 70);
    if (!read(static_cast<std::uint64_t>(headerOffset) + 24, optionalHeader)) return kConsoleSubsystem;
    return ReadU16(optionalHeader, 68);
}

bool IsUsableChannelName(std::u16string_view name) noexcept {
    if (name.empty() || name.size() > 200) return false;
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 32 || c == u'/' || c == u'\\'; })) return false;
    return !base::EqualsOrdinalIgnoreCase(name, u"Vantrel.ConfigControl");
}

// "Foo\r\n" gives "Foo" with code 0; only line ends gives 2; "a/b" gives 4, with the name kept.
ProbedChannelName ParseProbedChannelName(std::string_view bytes) {
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' ')) bytes.remove_suffix(1);
    if (bytes.empty()) return {2, {}};
    ProbedChannelName probed{4, base::Utf8ToUtf16(bytes)};
    if (IsUsableChannelName(probed.name)) probed.code = 0;
    return probed;
}

}  // namespace vn::app
