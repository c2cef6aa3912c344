/*
 * Answers the requests about who draws the trail, the hints and the messages: previews and demos,
 * owners, the renderer, its styles, the styles of single buttons and the shuffle lists.
 * HandlePresentationRequest lets only its own types through to Answer, which decodes the payload,
 * calls one helper and returns the reply, or nothing when the payload is malformed. Helpers check
 * a change against the settings snapshot or the style catalogue on the calling thread and then
 * apply it through InvokeOnMainThread. A refused change is still answered, with 0, as is one that
 * never got to run. No state is kept here between requests.
 */
#include "ConfigWindow/PresentationRequests.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {
namespace {

using Reply = std::vector<std::uint8_t>;

constexpr std::size_t kIdUnits = 40;
constexpr std::size_t kStyleKeyUnits = 32;
constexpr std::size_t kStyleNameUnits = 96;
// Together with the 11-byte head of a style page (status 1, selected style 4, total, first and
// count 2 each) this allows a reply of 32740 bytes.
constexpr std::size_t kStyleEntriesBudget = 32729;
constexpr std::uint32_t kResultNoAnswer = 5;  // replies 79 and 105
constexpr std::uint32_t kLastPreviewResult = 4;
// Both limits are inclusive and apply to the width and the height of a demo rectangle alike.
constexpr std::int64_t kSmallestDemo = 64;
constexpr std::int64_t kLargestDemo = 8192;
constexpr std::uint32_t kAllRoles = 0x7;  // trail, hints, messages
// Bounds the list in both directions: a longer one is turned down in request 112 and cut short in
// reply 109.
constexpr std::uint16_t kMaxShuffle = 256;
constexpr std::uint8_t kLastButton = 4;

// The values are single bits that together make kAllRoles. SetOwner takes exactly one of them,
// while a plugin's roles are a combination.
enum class Role : std::uint8_t { Trail = 1, Hints = 2, Messages = 4 };
// Request 110 carries these as a byte. Answer turns away values above 3 before the cast, so the
// switches over this type need no default.
enum class ButtonOperation : std::uint8_t { Remove = 0, Classic = 1, None = 2, Style = 3 };
// The byte of reply 81, which keeps a main thread that did not answer apart from a preview that
// was not running.
enum class StopResult : std::uint8_t { Stopped = 0, NothingRan = 1, NoAnswer = 2 };

// The id as the registrations hold it.
std::optional<std::string> ReadId(ControlPayloadReader& reader) {
    std::u16string id;
    // Reads only the id and leaves the reader just behind it, so callers go on with their further
    // fields and do the end check themselves.
    if (!reader.ReadString(kIdUnits, id)) return std::nullopt;
    return ToUtf8OrReplacement(id);
}

// True for a style that is in the catalogue and not locked. The special values 0 and -1 are dealt
// with by the callers before they ask.
bool Selectable(const std::vector<PluginStyleEntry>& catalog, std::int32_t style) {
    return std::any_of(catalog.begin(), catalog.end(), [style](const PluginStyleEntry& entry) {
        return entry.id == style && (entry.flags & kStyleLocked) == 0;
    });
}

// A main-thread change of the settings; whether it ran.
bool Update(IPresentationRequestsHost& host, const std::function<void(config::Settings&)>& change) {
    // The callback holds references to the change and, through it, to locals of the helper that
    // built it. It relies on InvokeOnMainThread being done with the callback when it returns.
    return host.InvokeOnMainThread([&host, &change] { host.UpdatePresentationSettings(change); });
}

// The preview mark follows the preview session, whatever the request's result.
void RefreshPreviewMark(IPresentationRequestsHost& host) { host.SetPreviewPlugin(host.PreviewedPluginId()); }

// A result counts only if the main-thread call ran and gave 0 to 4. Anything else is sent as 5, so
// a new host code such as 6 reads as no answer until the limit is raised.
std::uint8_t PreviewResult(bool answered, std::uint32_t result) {
    return static_cast<std::uint8_t>(answered && result <= kLastPreviewResult ? result : kResultNoAnswer);
}

// The order matters: the plugin is readied first, the preview is started on the main thread next,
// and the mark is refreshed last, so that it shows the session as the attempt left it.
std::optional<std::uint8_t> StartPreview(IPresentationRequestsHost& host, ControlPayloadReader& reader) {
    const std::optional<std::string> id = ReadId(reader);
    if (!id || !reader.AtEnd()) return std::nullopt;
    host.EnsurePluginReady(*id);
    std::uint32_t result = kResultNoAnswer;
    const bool answered = host.InvokeOnMainThread([&] { result = host.StartPluginPreview(*id); });
    RefreshPreviewMark(host);
    return PreviewResult(answered, result);
}

// A preview with a style value: the framing is checked and the plugin readied, but nothing starts.
std::optional<std::uint8_t> StartStyledPreview(IPresentationRequestsHost& host, ControlPayloadReader& reader) {
    const std::optional<std::string> id = ReadId(reader);
    std::uint32_t style = 0;
    if (!id || !reader.ReadU32(style) || !reader.AtEnd()) return std::nullopt;
    // The style was read only to check the framing, and its value goes no further.
    host.EnsurePluginReady(*id);
    RefreshPreviewMark(host);
    // A fixed result from the same 0 to 4 range that StartPreview reports, so reply 103 can be
    // read like reply 79.
    return 3;
}

// The payload is the id, the style, four edges and one byte of roles. Framing and size are both
// checked before the first host call, so a bad rectangle gets no reply and does not ready the
// plugin.
std::optional<std::uint8_t> StartStyleDemo(IPresentationRequestsHost& host, ControlPayloadReader& reader) {
    const std::optional<std::string> id = ReadId(reader);
    std::uint32_t style = 0;
    std::uint32_t edges[4] = {};
    std::uint8_t roles = 0;
    if (!id || !reader.ReadU32(style)) return std::nullopt;
    for (std::uint32_t& edge : edges)
        if (!reader.ReadU32(edge)) return std::nullopt;
    if (!reader.ReadU8(roles) || !reader.AtEnd()) return std::nullopt;
    const DemoRectangle rectangle{static_cast<std::int32_t>(edges[0]), static_cast<std::int32_t>(edges[1]),
                                  static_cast<std::int32_t>(edges[2]), static_cast<std::int32_t>(edges[3])};
    // In 64 bits: the edges are anything the client sent, and a 32-bit difference can wrap into range.
    const std::int64_t width = std::int64_t{rectangle.right} - rectangle.left;
    const std::int64_t height = std::int64_t{rectangle.bottom} - rectangle.top;
    // A width of 64 passes and 63 does not; a rectangle with swapped edges has a negative size and
    // fails as well. With left 2147483584 and right -2147483648 the width is -4294967232 and is
    // refused here, while in 32 bits it would wrap to an acceptable 64.
    if (width < kSmallestDemo || width > kLargestDemo || height < kSmallestDemo || height > kLargestDemo) return std::nullopt;
    host.EnsurePluginReady(*id);
    std::uint32_t result = kResultNoAnswer;
    // The style's 32 bits go on as they came.
    const bool answered = host.InvokeOnMainThread(
        [&] { result = host.StartPluginStyleDemo(*id, static_cast<std::int32_t>(style), rectangle, roles); });
    RefreshPreviewMark(host);
    return PreviewResult(answered, result);
}

// The flag means something only if the callback ran, so a failed call is reported before the flag
// is looked at.
std::uint8_t StopPreview(IPresentationRequestsHost& host) {
    bool stopped = false;
    if (!host.InvokeOnMainThread([&] { stopped = host.StopPluginPreview(); })) return static_cast<std::uint8_t>(StopResult::NoAnswer);
    return static_cast<std::uint8_t>(stopped ? StopResult::Stopped : StopResult::NothingRan);
}

// Sets the owner of one role and returns false without touching the settings when the pair is not
// allowed. Role 4 with owner 1 disables messages, while role 2 with owner 1 is refused.
bool SetOwner(IPresentationRequestsHost& host, std::uint8_t role, std::uint8_t owner) {
    if (owner > 2) return false;
    const auto value = static_cast<config::PresentationOwner>(owner);
    switch (static_cast<Role>(role)) {
    case Role::Trail: return Update(host, [value](config::Settings& s) { s.gesture_trail.draw_owner = value; });
    case Role::Hints:
        if (value == config::PresentationOwner::Disabled) return false;  // hints are switched off elsewhere
        return Update(host, [value](config::Settings& s) { s.gesture_trail.hint_owner = value; });
    case Role::Messages: return Update(host, [value](config::Settings& s) { s.display_message.owner = value; });
    }
    // Reached for a role that is not exactly 1, 2 or 4, including combinations such as 3.
    return false;
}

// An empty id is valid and stores no renderer with no roles. Any other id must be known to the
// host and offer at least one of the three roles. Bits outside those are dropped: roles of 0x9 are
// stored as 0x1, and 0x8 alone is refused.
bool SetRenderer(IPresentationRequestsHost& host, const std::string& id) {
    std::uint32_t roles = 0;
    if (!id.empty()) {
        const std::optional<std::uint32_t> found = host.RendererRoles(id);
        if (!found || (*found & kAllRoles) == 0) return false;
        roles = *found & kAllRoles;
    }
    return Update(host, [&id, roles](config::Settings& s) { s.SetRendererPlugin(id, roles); });
}

void StyleCatalogPage(IPresentationRequestsHost& host, const std::string& id, std::uint16_t first, Reply& reply) {
    const std::optional<std::vector<PluginStyleEntry>> catalog = host.StyleCatalog(id);
    const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
    // Sent even when the catalogue is missing, as it comes from the settings and not from the
    // plugin. Without settings it is 0.
    const std::int32_t selected = settings ? static_cast<std::int32_t>(settings->RendererStyleFor(id)) : 0;
    // An index equal to the size is still valid and gives an empty page, so a window that has read
    // everything gets a normal end. With 30 styles, first 30 answers status 0 and count 0, and
    // first 31 answers status 1.
    const bool present = catalog && first <= catalog->size();
    std::vector<std::uint8_t> entries;
    std::uint16_t sent = 0;
    if (present) {
        for (std::size_t i = first; i < catalog->size(); ++i) {
            const PluginStyleEntry& style = (*catalog)[i];
            std::vector<std::uint8_t> entry;
            ControlReplyWriter(entry)
                .Begin()
                .U32(static_cast<std::uint32_t>(style.id))
                .U16(style.flags)
                .WriteString(base::Utf8ToUtf16(style.key), kStyleKeyUnits)
                .WriteString(base::Utf8ToUtf16(style.name), kStyleNameUnits);
            // The entry that would pass the budget ends the page, so the window continues at first
            // plus the count sent. An entry with its strings at their limits takes 266 bytes, so
            // at least 123 fit and a page always moves forward while styles are left.
            if (entries.size() + entry.size() > kStyleEntriesBudget) break;
            entries.insert(entries.end(), entry.begin(), entry.end());
            ++sent;
        }
    }
    ControlReplyWriter(reply)
        .Begin()
        .U8(present ? 0 : 1)
        .U32(static_cast<std::uint32_t>(selected))
        .U16(present ? static_cast<std::uint16_t>(std::min<std::size_t>(catalog->size(), 0xFFFF)) : 0)
        .U16(present ? first : 0)
        .U16(sent)
        .Bytes(entries);
}

// The plugin's catalogue must be available even for 0 and -1, which are then accepted without
// being looked up in it. The return value says whether the main-thread call ran.
bool SetStyle(IPresentationRequestsHost& host, const std::string& id, std::int32_t style) {
    const std::optional<std::vector<PluginStyleEntry>> catalog = host.StyleCatalog(id);
    if (!catalog) return false;
    if (style != 0 && style != -1 && !Selectable(*catalog, style)) return false;
    return host.InvokeOnMainThread([&] { host.ApplySelectedStyle(id, style); });
}

void ButtonStyles(IPresentationRequestsHost& host, const std::string& renderer, Reply& reply) {
    const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
    // Stands in for settings that are not published yet, so the code below needs no null checks
    // and the reply keeps its form.
    static const config::Settings kNone;
    const config::Settings& s = settings ? *settings : kNone;
    ControlReplyWriter writer(reply);
    writer.Begin().U8(static_cast<std::uint8_t>(s.button_styles.size()));
    for (const auto& [button, style] : s.button_styles) {
        // Only a button in Style mode sends its renderer and style. The others send an empty id
        // and 0 in their place, which keeps the records alike.
        const bool styled = style.trail == config::TrailMode::Style;
        writer.U8(button)
            .U8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(style.trail) + 1))
            .WriteString(styled ? base::Utf8ToUtf16(style.renderer) : std::u16string(), kIdUnits)
            .U32(styled ? style.style : 0);
    }
    const auto shuffle = s.renderer_shuffle.find(renderer);
    // A renderer without a list is answered with a count of 0. The buttons above are sent whatever
    // the renderer; only this part depends on the one asked for.
    const std::size_t count = shuffle == s.renderer_shuffle.end() ? 0 : std::min<std::size_t>(shuffle->second.size(), kMaxShuffle);
    writer.U16(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) writer.U32(shuffle->second[i]);
}

// Removing needs no checks, so an entry can be cleared even when its button is no longer a
// separately styled one. The other operations need published settings and such a button, and Style
// also needs the renderer that is in use now.
bool SetButtonStyle(IPresentationRequestsHost& host, std::uint8_t button, std::uint8_t operation, const std::string& renderer,
                    std::int32_t style) {
    const auto op = static_cast<ButtonOperation>(operation);
    if (op != ButtonOperation::Remove) {
        const std::shared_ptr<const config::Settings> settings = host.CurrentSettings();
        if (!settings || !settings->IsSeparatelyStyledDrawButton(button)) return false;
        if (op == ButtonOperation::Style) {
            // Style 0 is refused here, although SetStyle accepts it for the renderer as a whole.
            if (renderer.empty() || renderer != settings->renderer_plugin || style == 0) return false;
            if (style != -1) {
                const std::optional<std::vector<PluginStyleEntry>> catalog = host.StyleCatalog(renderer);
                // A missing catalogue does not block the change, unlike in SetStyle: the style is
                // then stored without being checked. When there is one, the style has to be in it
                // and not locked.
                if (catalog && !Selectable(*catalog, style)) return false;
            }
        }
    }
    return Update(host, [button, op, &renderer, style](config::Settings& s) {
        switch (op) {
        case ButtonOperation::Remove: s.button_styles.erase(button); return;
        // Writing the whole entry clears the renderer and style that an earlier Style operation
        // may have left.
        case ButtonOperation::Classic: s.button_styles[button] = {config::TrailMode::Classic, {}, 0}; return;
        case ButtonOperation::None: s.button_styles[button] = {config::TrailMode::None, {}, 0}; return;
        case ButtonOperation::Style:
            // The settings hold the style's 32 bits unsigned, so -1 is stored as 4294967295, and
            // ButtonStyles sends the same bits back.
            s.button_styles[button] = {config::TrailMode::Style, renderer, static_cast<std::uint32_t>(style)};
            return;
        }
    });
}

// Replaces the renderer's whole list or leaves it alone: all styles are checked before the update,
// and the first bad one ends the request.
bool SetShuffle(IPresentationRequestsHost& host, const std::string& renderer, const std::vector<std::int32_t>& styles) {
    if (renderer.empty()) return false;
    const std::optional<std::vector<PluginStyleEntry>> catalog = host.StyleCatalog(renderer);
    std::set<std::int32_t> seen;
    for (const std::int32_t style : styles) {
        // The set catches repeats, as insert reports false for a value it already holds: 3, 5, 3
        // fails at the second 3. The values 0 and -1 cannot be part of a shuffle.
        if (style == 0 || style == -1 || !seen.insert(style).second) return false;
        if (catalog && std::none_of(catalog->begin(), catalog->end(), [style](const PluginStyleEntry& e) { return e.id == style; }))
            return false;
    }
    return Update(host, [&renderer, &styles](config::Settings& s) {
        // An empty list removes the key instead of storing an empty vector, and ButtonStyles
        // reports both as a count of 0.
        if (styles.empty()) {
            s.renderer_shuffle.erase(renderer);
            return;
        }
        std::vector<std::uint32_t>& list = s.renderer_shuffle[renderer];
        list.assign(styles.begin(), styles.end());
    });
}

// An empty result stands for a malformed payload and leads to no reply. A well-formed request that
// a helper refuses still returns a reply, so the window is not left waiting for it.
std::optional<Reply> Answer(IPresentationRequestsHost& host, const ControlRequest& request) {
    ControlPayloadReader reader(request.payload);
    Reply reply;
    ControlReplyWriter writer(reply);
    // Passes a missing value on as a missing reply, which lets a preview helper reject its payload
    // with nullopt. The writer fills the local reply, and a copy of that is returned.
    const auto byte = [&writer, &reply](std::optional<std::uint8_t> value) -> std::optional<Reply> {
        if (!value) return std::nullopt;
        writer.Begin().U8(*value);
        return reply;
    };
    const auto applied = [&byte](bool done) { return byte(static_cast<std::uint8_t>(done ? 1 : 0)); };
    switch (request.type) {
    case 78: return byte(StartPreview(host, reader));
    case 102: return byte(StartStyledPreview(host, reader));
    case 104: return byte(StartStyleDemo(host, reader));
    case 80:
        if (!request.payload.empty()) return std::nullopt;
        return byte(StopPreview(host));
    case 82:
        if (!request.payload.empty()) return std::nullopt;
        writer.Begin().WriteString(base::Utf8ToUtf16(host.PreviewedPluginId()), kIdUnits);
        return reply;
    case 94: {
        std::uint8_t role = 0;
        std::uint8_t owner = 0;
        if (!reader.ReadU8(role) || !reader.ReadU8(owner) || !reader.AtEnd()) return std::nullopt;
        return applied(SetOwner(host, role, owner));
    }
    case 96: {
        const std::optional<std::string> id = ReadId(reader);
        if (!id || !reader.AtEnd()) return std::nullopt;
        return applied(SetRenderer(host, *id));
    }
    case 98: {
        const std::optional<std::string> id = ReadId(reader);
        std::uint16_t first = 0;
        if (!id || !reader.ReadU16(first) || !reader.AtEnd()) return std::nullopt;
        StyleCatalogPage(host, *id, first, reply);
        return reply;
    }
    case 100: {
        const std::optional<std::string> id = ReadId(reader);
        std::uint32_t style = 0;
        if (!id || !reader.ReadU32(style) || !reader.AtEnd()) return std::nullopt;
        return applied(SetStyle(host, *id, static_cast<std::int32_t>(style)));
    }
    case 108: {
        const std::optional<std::string> renderer = ReadId(reader);
        if (!renderer || !reader.AtEnd()) return std::nullopt;
        ButtonStyles(host, *renderer, reply);
        return reply;
    }
    case 110: {
        std::uint8_t button = 0;
        std::uint8_t operation = 0;
        if (!reader.ReadU8(button) || !reader.ReadU8(operation)) return std::nullopt;
        const std::optional<std::string> renderer = ReadId(reader);
        std::uint32_t style = 0;
        // The range checks sit with the framing checks, so button 5 or operation 4 gets no reply
        // at all, while a valid operation that SetButtonStyle refuses gets 0.
        if (!renderer || !reader.ReadU32(style) || !reader.AtEnd() || button > kLastButton || operation > 3) return std::nullopt;
        return applied(SetButtonStyle(host, button, operation, *renderer, static_cast<std::int32_t>(style)));
    }
    case 112: {
        const std::optional<std::string> renderer = ReadId(reader);
        std::uint16_t count = 0;
        // The count is checked before the vector is sized from it. The end check after the loop
        // then makes sure that the payload holds exactly that many styles; 0 is allowed and clears
        // the list.
        if (!renderer || !reader.ReadU16(count) || count > kMaxShuffle) return std::nullopt;
        std::vector<std::int32_t> styles(count);
        for (std::int32_t& style : styles) {
            std::uint32_t value = 0;
            if (!reader.ReadU32(value)) return std::nullopt;
            style = static_cast<std::int32_t>(value);
        }
        if (!reader.AtEnd()) return std::nullopt;
        return applied(SetShuffle(host, *renderer, styles));
    }
    default: return std::nullopt;
    }
}

}  // namespace

bool HandlePresentationRequest(IPresentationRequestsHost& host, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                               std::uint16_t& replyType) {
    // This list and the switch in Answer must name the same types. One missing here is reported as
    // not handled, and one missing there is claimed but never answered.
    switch (request.type) {
    case 78: case 80: case 82: case 94: case 96: case 98: case 100: case 102: case 104: case 108: case 110: case 112: break;
    default: return false;
    }
    // The caller's reply and type are written only when there is an answer. For a malformed
    // payload both stay as they were and the result is still true.
    if (std::optional<Reply> answered = Answer(host, request)) {
        reply = std::move(*answered);
        replyType = static_cast<std::uint16_t>(request.type + 1);
    }
    return true;
}

}  // namespace vn::app::control
