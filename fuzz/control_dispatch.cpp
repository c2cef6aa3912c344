// Every request the configuration window can send reaches the request table after the transport's
// checks: any type, any payload, under any negotiated version. The table must answer with the request's
// own reply type or not at all, never with more than a message holds, and never read outside the
// payload. Input: u16 type, one byte for the negotiated version, one byte of switches (bit 0: the
// program answers at all, bit 1: its main thread answers, bit 2: the plugin and presentation hosts
// answer, bit 3: their plugins send the longest catalogue entries and settings replies), then the
// payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "ConfigWindow/ControlDispatch.h"
#include "ConfigWindow/ControlWire.h"
#include "ConfigWindow/PluginRequestsHost.h"
#include "ConfigWindow/PresentationRequestsHost.h"

namespace {

using namespace vn::app;
using namespace vn::app::control;

// Aborts on failure rather than using assert, so the check also holds in builds that define NDEBUG
// and the fuzzer records the input as a crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

// The program's side without the program: fixed answers, nothing done.
class FuzzHost final : public IConfigChannelHost {
public:
    explicit FuzzHost(bool mainThreadAnswers) : answers_(mainThreadAnswers) {}
    // The call runs in place, before this returns, or not at all. A false result therefore means
    // the work was never started, not that it is still pending.
    bool InvokeOnMainThread(const std::function<void()>& call) override {
        if (answers_) call();
        return answers_;
    }
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    std::string ActiveGestureProfile() override { return "work"; }
    // The parity of the id's length decides the outcome, so the input can reach both: "work" (4)
    // and the empty id succeed, "abc" (3) fails. The active profile stays "work" either way.
    bool SwitchGestureProfile(const std::string& id) override { return id.size() % 2 == 0; }
    MacroRecordingStatus MacroRecording() override { return {false, true, false, 1234}; }
    void StartMacroRecording() override {}
    std::uint8_t StopAndSaveMacroRecording(std::u16string& path) override {
        path = u"C:\\Recordings\\macro.toml";
        return 0;
    }
    bool ReloadConfiguration() override { return true; }
    std::uint32_t RegisteredPluginCount() override { return 2; }
    std::vector<FailedHotkey> FailedHotkeys() override { return {{0x4A, 5}, {0x1FF, 1}}; }
    std::u16string EffectiveConfigPath() override { return u"C:\\Tools\\Vantrel\\config.toml"; }
    std::u16string LocalConfigPath() override { return u"C:\\Tools\\Vantrel\\config.toml"; }
    bool IsProtectedFile(std::u16string_view) override { return false; }
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    std::u16string RecordingsFolder() override { return u"C:\\Tools\\Vantrel\\Recordings"; }
    // Kept in the host, which is built anew for each input, so the flag never carries over from
    // one run to the next.
    void SetTrainingMode(bool on) override { training_ = on; }
    bool TrainingModeOn() override { return training_; }
    vn::input::TrainingStroke LastTrainingStroke() override { return {3, {{1, 2}, {40, 50}, {90, 10}}}; }

private:
    bool training_ = false;
    bool answers_;
    std::shared_ptr<const vn::config::Settings> settings_ = std::make_shared<vn::config::Settings>();
};

// The values agree with StyleCatalog below: styles 7 and 9 are both in alpha's catalogue, and
// button 2 is one of the drawing buttons. Change the ids in both places together.
std::shared_ptr<vn::config::Settings> PresentationSettings() {
    auto settings = std::make_shared<vn::config::Settings>();
    settings->general.draw_buttons = {1, 2};
    settings->SetRendererPlugin("alpha", 0x7);
    settings->renderer_styles["alpha"] = 7;
    settings->button_styles[2] = {vn::config::TrailMode::Style, "alpha", 9};
    settings->renderer_shuffle["alpha"] = {7, 9};
    return settings;
}

// Two plugins, "alpha" a renderer with styles and "beta" without; the catalogue pages, the settings
// replies and the results follow from what is asked, so that every reply form can be reached.
class FuzzPluginHost final : public IPluginRequestsHost, public IPresentationRequestsHost {
public:
    explicit FuzzPluginHost(bool longest) : longest_(longest) {}

    // Both base interfaces declare this, and the one override serves both, so plugin and
    // presentation requests read the same record.
    std::shared_ptr<const vn::config::Settings> CurrentSettings() override { return settings_; }
    // With the longest entries there are 40 plugins, and all but the first carry an id of 40
    // characters that Known rejects. "beta" is then missing from the list but still accepted as an
    // id.
    std::vector<PluginListEntry> ListPlugins() override {
        std::vector<PluginListEntry> plugins(longest_ ? 40 : 2);
        for (PluginListEntry& plugin : plugins) {
            plugin.id = longest_ ? std::string(40, 'x') : "beta";
            plugin.displayName = longest_ ? std::u16string(128, u'n') : u"Beta";
            plugin.executable = longest_ ? std::u16string(260, u'p') : u"Beta.exe";
            plugin.builtinPrefix = longest_ ? std::string(16, 'B') : "";
        }
        // Must follow the loop, which would otherwise overwrite the id. The first entry keeps the
        // display name and executable the loop gave it.
        plugins[0].id = "alpha";
        plugins[0].enabled = plugins[0].running = true;
        plugins[0].capabilities = 0x597;
        plugins[0].roles = 0x7;
        return plugins;
    }
    // The path length picks both the code (0 to 11) and the number of clashing names (0 to 6). A
    // length of 20 gives code 8 with 6 names; since 12 and 7 share no factor, lengths 0 to 83
    // cover every pairing.
    AddPluginResult TryAddPlugin(std::u16string_view exePath) override {
        AddPluginResult result;
        result.code = static_cast<AddPluginCode>(exePath.size() % 12);
        result.pluginId = "gamma";
        result.clashingPlugins.assign(exePath.size() % 7, std::u16string(128, u'c'));
        return result;
    }
    bool RemovePlugin(std::string_view id) override { return Known(id); }
    bool SetPluginEnabled(std::string_view id, bool) override { return Known(id); }
    bool RearmPlugin(std::string_view id) override { return Known(id); }
    bool SetAllowEngineCallbacks(std::string_view id, bool) override { return Known(id); }
    bool OpenPluginSettings(std::string_view id) override { return Known(id); }
    PluginCatalogQueryResult QueryPluginCatalog(std::string_view id, std::string_view culture, std::uint16_t first) override {
        extension::PluginBuiltinCatalogEntry entry;
        entry.name = longest_ ? std::string(64, 'e') : "AlEcho";
        entry.maximumArguments = longest_ ? 255 : 3;
        // Reads maximumArguments, so it has to come after that is set: one type per argument, 255
        // or 3. The short entry has types but no parameter names.
        entry.parameterTypes.assign(entry.maximumArguments, 1);
        if (longest_) {
            entry.parameterNames.assign(255, std::string(32, 'a'));
            entry.description.assign(1024, 'd');
            entry.returnDescription.assign(256, 'r');
        }
        // A longest entry holds 64 + 255 * 32 + 1024 + 256 = 9504 characters of text, and a page
        // has up to 39 of them, so the table has to cope with about 370,000 characters.
        return Page(id, culture, first, entry, 40);
    }
    PluginEventQueryResult QueryPluginEvents(std::string_view id, std::string_view culture, std::uint16_t first) override {
        extension::PluginEventEntry entry;
        entry.key = longest_ ? std::string(32, 'k') : "ping";
        entry.valueTypes = {0, 1, 2, 4};
        entry.valueNames = {"a"};  // fewer names than values: the rest go out empty
        if (longest_) {
            entry.label.assign(96, 'l');
            entry.description.assign(1024, 'd');
        }
        return Page(id, culture, first, entry, 60);
    }
    // The id is checked before the key, so "silent" gets NoAnswer only for a known plugin.
    // Otherwise the key's length sets the size: "ab" gives 5 bytes, or exactly kMaxPayloadSize in
    // the longest form, where an odd length gives one byte less.
    PluginSettingReply ExchangePluginSettings(std::string_view id, vn::app::settings_exchange::PluginSettingRequest request) override {
        if (!Known(id)) return {};
        if (request.key == "silent") return {PluginSettingStatus::NoAnswer, {}};
        const std::size_t size = longest_ ? kMaxPayloadSize - request.key.size() % 2 : 3 + request.key.size();
        return {PluginSettingStatus::Answered, std::vector<std::uint8_t>(size, 0x5A)};
    }

    bool InvokeOnMainThread(const std::function<void()>& call) override {
        call();
        return true;
    }
    void EnsurePluginReady(std::string_view) override {}
    std::uint32_t StartPluginPreview(const std::string& id) override {
        // A start with an unknown id also clears the preview that was running.
        previewed_ = Known(id) ? id : std::string();
        return Known(id) ? 0 : 1;
    }
    std::uint32_t StartPluginStyleDemo(const std::string& id, std::int32_t style, DemoRectangle, std::uint8_t roles) override {
        // The cast comes before the remainder, so a negative style cannot give a negative result:
        // -1 becomes 4294967295, whose remainder by 7 is 3. Style 9 with roles 2 gives 2 + 2 = 4.
        return Known(id) ? static_cast<std::uint32_t>(style) % 7 + roles % 3 : 1;
    }
    bool StopPluginPreview() override {
        // Read before the clear, so a stop with no preview running answers false.
        const bool ran = !previewed_.empty();
        previewed_.clear();
        return ran;
    }
    std::string PreviewedPluginId() override { return previewed_; }
    void SetPreviewPlugin(std::string_view) override {}
    // "beta" has roles here but no catalogue in StyleCatalog, which lets a request meet a plugin
    // that passes one lookup and fails the other.
    std::optional<std::uint32_t> RendererRoles(std::string_view id) override {
        if (id == "alpha") return 0x597;
        if (id == "beta") return 0x8;
        return std::nullopt;
    }
    std::optional<std::vector<PluginStyleEntry>> StyleCatalog(std::string_view id) override {
        if (id != "alpha") return std::nullopt;
        const auto style = [](std::int32_t id, std::uint16_t flags, std::string key, std::string name) {
            PluginStyleEntry entry;
            entry.id = id;
            entry.flags = flags;
            entry.key = std::move(key);
            entry.name = std::move(name);
            return entry;
        };
        std::vector<PluginStyleEntry> styles{style(7, 0x100, "classic", "Classic"), style(9, 0, "neon", "Neon"),
                                             style(11, 0x2, "locked", "Locked")};
        // Keeps the three real styles and adds 253 copies of style 13, so the longest catalogue
        // also contains repeated ids.
        if (longest_) styles.resize(256, style(13, 0, std::string(32, 'k'), std::string(96, 'n')));
        return styles;
    }
    // Changes a copy and then swaps it in, so a caller still holding the pointer from
    // CurrentSettings keeps an unchanged record.
    void UpdatePresentationSettings(const std::function<void(vn::config::Settings&)>& change) override {
        auto next = std::make_shared<vn::config::Settings>(*settings_);
        change(*next);
        settings_ = std::move(next);
    }
    void ApplySelectedStyle(const std::string& id, std::int32_t style) override {
        // The id is not checked: an unknown one adds an entry, and a negative style is stored as
        // its unsigned wrap.
        UpdatePresentationSettings([&](vn::config::Settings& s) { s.renderer_styles[id] = static_cast<std::uint32_t>(style); });
    }

private:
    static bool Known(std::string_view id) { return id == "alpha" || id == "beta"; }
    // A page of copies of the entry, as many as the first index says (below `limit`); the culture's
    // length picks the status, 4 being none the window knows.
    template <typename Entry>
    static PluginPageQueryResult<Entry> Page(std::string_view id, std::string_view culture, std::uint16_t first, const Entry& entry,
                                             std::uint16_t limit) {
        PluginPageQueryResult<Entry> result;
        // An unknown plugin changes only the status; the entries are filled in all the same. For a
        // known one, "en" gives status 2 and "en-US" wraps to 0.
        result.status = Known(id) ? static_cast<PluginQueryStatus>(culture.size() % 5) : PluginQueryStatus::NoSuchPlugin;
        result.total = 300;
        result.first = first;
        // With a limit of 40, first 45 gives 5 entries, while 0 and 40 give an empty page. The
        // total stays 300 even when first lies beyond it.
        result.entries.assign(first % limit, entry);
        return result;
    }

    bool longest_;
    std::string previewed_;
    std::shared_ptr<const vn::config::Settings> settings_ = PresentationSettings();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Four bytes of switches come first; an input of exactly four is a request with an empty
    // payload.
    if (size < 4) return 0;
    // Low byte first: 0x34 0x12 is type 0x1234.
    const auto type = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    ControlSessionState session;
    // Set directly to 0 to 3, so a single input reaches any request without a negotiating message
    // before it.
    session.negotiatedVersion = data[2] & 3;
    const std::vector<std::uint8_t> payload(data + 4, data + size);  // exactly the payload: a read past it is caught
    FuzzHost host((data[3] & 2) != 0);
    FuzzPluginHost plugins((data[3] & 8) != 0);
    const bool pluginsAnswer = (data[3] & 4) != 0;
    ControlRequest request{payload, type, 1};
    std::vector<std::uint8_t> reply;
    std::uint16_t replyType = 0;
    // A cleared bit passes a null host. The plugin and presentation pointers name the same object,
    // so both sides share its settings and preview state.
    DispatchOneMessage(request, session,
                       {.host = (data[3] & 1) ? &host : nullptr,
                        .plugins = pluginsAnswer ? &plugins : nullptr,
                        .presentation = pluginsAnswer ? &plugins : nullptr},
                       reply, replyType);
    // Type 0 stands for no reply, and the reply bytes are then left unchecked.
    if (replyType != 0) {
        // The sum is cut back to 16 bits, so for type 0xFFFF it is 0 and any reply at all to that
        // type aborts.
        Check(replyType == static_cast<std::uint16_t>(type + 1));
        Check(reply.size() <= kMaxPayloadSize);
    }
    return 0;
}
