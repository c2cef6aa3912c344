// A plugin for the plugin host tests: it opens the channel the host made, says hello, answers pings and
// logs every message it reads, and does what a command file beside it tells it to, well-behaved or not.
// One source, two programs: VantrelPluginPeer.exe (console) and VantrelPluginPeerGui.exe (VN_PEER_GUI,
// the GUI subsystem; it makes no window).
//
// Beside the executable, named after it:
//   .steer     read once at start, UTF-8 lines key=value (unknown keys ignored, no file = defaults):
//              channel=<base name>                  VantrelPluginPeer
//              handshake=<min>,<max>,<caps>|none    1,2,0x1  (numbers decimal or 0x hexadecimal)
//              handshake_delay_ms=<n>               0: waits n ms after opening the channel before its
//                                                   handshake, running commands but reading nothing
//              pong=yes|no                          yes
//              pong_until=<seq>                     none: Pings above seq go unanswered (logged skip)
//              shutdown=exit|ignore                 exit
//              log=<path>                           <exe>.log
//              probe_exit=<n>                       -GetChannelName ends with n and writes nothing
//              probe_name=<text>                    -GetChannelName writes this in place of the channel
//              probe_name_hex=<hex>                 -GetChannelName writes exactly these bytes (spaces
//                                                   between digits allowed; empty = an empty file); before
//                                                   probe_name
//              probe_sleep_ms=<n>                   0: -GetChannelName waits n ms before it writes or ends
//              exit_at_start=<code>                 none: ends with code after the pid line, before the
//                                                   channel is opened
//              styles=<id>:<flags>:<key>:<name>,... none: sent as one style page (first 0, total the
//                                                   count) once the handshake is accepted
//              sync=answer|never|<ms>               answer: PresentationSync is answered at once, never
//                                                   or after ms milliseconds
//              trail_echo=yes|no                    no: each TrailPoint is answered with a Pong whose
//                                                   sequence is the point's milliseconds (for timing)
//              prefix=<text>, engine_key=<text>     empty: sent in every builtin catalogue page
//              builtins=<name>:<min>:<max>:<param types>:<return type>,...   none: the builtin
//                                                   catalogue in order (index = position); the types are
//                                                   type codes, one digit per parameter, sent as written
//                                                   (so digits other than max in number make a bad entry)
//              catalog=answer|silent                answer: silent never answers builtin catalogue requests
//              catalog_delay_ms=<n>                 0: each catalogue page (builtins and events) goes out n ms
//                                                   after its request, while pings are still answered
//              catalog_page=<n>                     0: all entries on one page; else at most n a page (both
//                                                   catalogues)
//              events=<name>:<value types>,...      none: the event catalogue in order, one type digit a value
//              events_catalog=answer|silent         answer: as catalog=, for event catalogue requests
//              events_delay_ms=<n>, events_page=<n> as catalog_delay_ms and catalog_page, for the event
//                                                   catalogue only (default: theirs)
//              engine=echo|silent|fail              echo: an EngineRun gets one CallText per line of its
//                                                   script, then Integer line count; silent: no answer;
//                                                   fail: the error "engine failed"
//              command_delay_ms=<n>                 0: every CommandReply goes out n ms late (on top of
//                                                   slow's own wait), while pings are still answered
//              settings=answer|silent|malformed|late|oldseq|status<N>   answer: how a SettingsRequest is
//                                                   answered (below)
//            A documented catalogue page carries "<name> does things" as description (" (<lang>)" added when
//            the request names a language), "<name> result" as return description or "<name> label" as
//            event label, and the parameter or value names a, b, c...; an undocumented one omits them.
//            A BuiltinCall is answered by the end of the builtin's name in this catalogue (an index out of
//            range has the name ?): Echo the first argument (Integer 0 without one); Slow never; Fail the
//            error "boom"; Lines three CallText lines, then Integer 3; Flood n CallText lines "flood <k>"
//            (n the first argument, 2000 without; unlogged, and what the ring cannot take is dropped), then
//            Integer n, which waits for room; Type the value of the first argument's type code (0 true, 1 7,
//            2 2.5, 3 "seven", 4 0x1234; another code goes out as that type byte and eight zero bytes); Wait
//            Integer ms after ms milliseconds (the first argument); Back a call-back (id 1) whose script is
//            the first argument's text, then the call-back's value, or the error "callback failed: <error>";
//            Many n call-backs (ids 1..n, script "1"), then Integer n once all are answered; any other name
//            Integer 0. A CallCancel forgets what is still due for the call. Values, in the log and in
//            commands: b:0|1, i:<n>, r:<real>, t:<text>, w:0x<hex>.
//            A Command is answered by its whole text: slow "slow done" after 500 ms; never not at all
//            (logged hold); empty an empty reply; flood 20 replies "late <k>" (k 1 to 20, sequence the
//            command's + 1000 + k, so that none matches), then "flooded"; any other "reply: <text>".
//            A SettingsRequest is checked as strictly as the host must build it (operation 1 to 4, keys of
//            1-64 bytes of a-z 0-9 _, tagged values 0 to 6, texts at most 2,048 bytes of well-formed UTF-8,
//            nothing after the last field, at most 32,768 bytes in all); a bad one is logged short and not
//            answered. settings=answer answers operation 1 with the pages general ("General", number 1, no
//            second key, flag 0) and colors ("Colours", 2, colors_more, 1); operation 2 for general with
//            total 3, the first index asked and the settings from there on: enabled (type 0, "Enabled",
//            0..1, default false, current true), count (type 1, "Count", 0..10, default 1, current 5), mode
//            (type 6, "Mode", 0..0, choices fast "Fast" and slow "Slow", default fast, current slow), hint
//            and options 0 (a first index past the end gets count 0, which the host must refuse);
//            operation 2 for another page with status 1; operation 3 with status 0 and the value it was
//            sent; operation 4 with status 0. silent answers nothing (logged skip), late gives the answer
//            after 4,000 ms, oldseq with the sequence minus 1, malformed with a zero byte more; status<N>
//            (0-255; above 5 to see the host refuse it) gives status N, with answer's body of status 0 when
//            N is 0 or 4 (for a page other than general an empty one: total, first and count 0), else none.
//   .commands  polled every 50 ms; the complete lines appended since the last poll run in order:
//              send <hex>              the bytes as one ring B record, as they are (header included)
//              flood <count> <hex>     that record count times, dropping what does not fit
//              garbage <count>         count random bytes at ring B's write position, which moves on
//              setpos write|read <v>   v into ring B's write position or ring A's read position
//              exitnotice              ExitNotice, whenever commands run (also while the handshake
//                                      waits); exitnotice-roles: the same (the host knows the roles);
//                                      exitnotice-payload: ExitNotice with a payload byte
//              handshake <min> <max> <caps>, request-trail, request-hint
//              styles <total> <first> <id>:<flags>:<key>:<name>,...   one style page (names without
//                                      spaces; "-" for no styles)
//              sync answer|never|<ms>  as the steer's sync=
//              pong on|off, pong-until <seq>|none (as pong_until; none answers all again)
//              hang (never reads or answers again), die <code>, child
//              fire <event> [value ...]   EventFire of the steer's event of that name (or of that index,
//                                      given as a number) with the values (texts without spaces)
//              fire-many <count> <event>  that many EventFire without values, dropping what does not fit
//              callback <call id> <script...>   a CallbackRequest in that call; its call-back ids count up
//                                      per call, after those the call's builtin used
//              result <call id> <value>|e:<error...>   a CallResult now, for any id
//              reply <seq> [text...]   a CommandReply with that sequence now (no text: an empty reply)
//              settings <mode>         as the steer's settings=, for the requests from then on
//   .log       one line per event, appended and flushed as it happens (or the steer's log= path); never
//              truncated, so each launch's lines follow the last one's.
//   .launches  `launch <pid>` appended at every normal start, before exit_at_start, always beside the
//              executable: the launches can be counted even when the plugin ends at once.
//
// Arguments: -GetChannelName <file> writes the channel name there and ends; -Child (started by the child
// command) logs its id and sleeps for ever; otherwise (-ConfigDirectory <folder> or nothing) it runs.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PluginPeerRing.h"
#include "StandInFiles.h"

namespace {

using vn::peer::AppendU16;
using vn::peer::AppendU32;
using vn::peer::LoadI32;
using vn::peer::LoadU16;
using vn::peer::LoadU32;
using vn::standin::FromHex;
using vn::standin::Hex;
using vn::standin::OwnPath;
using vn::standin::ReadWholeFile;
using vn::standin::Utf8;
using vn::standin::Wide;
using vn::standin::WithExtension;

constexpr std::uint8_t kHandshake = 0x01;
constexpr std::uint8_t kHandshakeReply = 0x02;
constexpr std::uint8_t kTrailSettings = 0x0E;
constexpr std::uint8_t kTrailSettingsRequest = 0x0F;
constexpr std::uint8_t kPresentationSync = 0x11;
constexpr std::uint8_t kPresentationSyncReply = 0x12;
constexpr std::uint8_t kTrailBegin = 0x0A;
constexpr std::uint8_t kTrailPoint = 0x0B;
constexpr std::uint8_t kTrailEnd = 0x0C;
constexpr std::uint8_t kTrailWidth = 0x0D;
constexpr std::uint8_t kTrailStyle = 0x10;
constexpr std::uint8_t kHintShow = 0x14;
constexpr std::uint8_t kHintHide = 0x15;
constexpr std::uint8_t kHintMove = 0x18;
constexpr std::uint8_t kHintFadeOut = 0x19;
constexpr std::uint8_t kMessageShow = 0x28;
constexpr std::uint8_t kMessageUpdate = 0x29;
constexpr std::uint8_t kMessageClose = 0x2A;
constexpr std::uint8_t kStyleCatalogPage = 0x48;
constexpr std::uint8_t kStyleDemo = 0x4A;
constexpr std::uint8_t kHintSettings = 0x16;
constexpr std::uint8_t kHintSettingsRequest = 0x17;
constexpr std::uint8_t kPing = 0x1E;
constexpr std::uint8_t kPong = 0x1F;
constexpr std::uint8_t kOpenSettings = 0x46;
constexpr std::uint8_t kRoles = 0x47;
constexpr std::uint8_t kSelectedStyle = 0x49;
constexpr std::uint8_t kLanguage = 0x50;
constexpr std::uint8_t kExtensionCatalogRequest = 0x3C;
constexpr std::uint8_t kExtensionCatalogReply = 0x3D;
constexpr std::uint8_t kBuiltinCall = 0x3E;
constexpr std::uint8_t kCallResult = 0x3F;
constexpr std::uint8_t kCallCancel = 0x40;
constexpr std::uint8_t kEngineRun = 0x41;
constexpr std::uint8_t kCallText = 0x42;
constexpr std::uint8_t kCallbackRequest = 0x43;
constexpr std::uint8_t kCallbackAnswer = 0x44;
constexpr std::uint8_t kEventCatalogRequest = 0x64;
constexpr std::uint8_t kEventCatalogReply = 0x65;
constexpr std::uint8_t kEventFire = 0x66;
constexpr std::uint8_t kCommand = 0x32;
constexpr std::uint8_t kCommandReply = 0x33;
constexpr std::uint8_t kSettingsRequest = 0x4B;
constexpr std::uint8_t kSettingsReply = 0x4C;
constexpr std::uint8_t kActionStarted = 0x6E;
constexpr std::uint8_t kActionFinished = 0x6F;
constexpr std::uint8_t kShutdown = 0xFF;  // host to plugin; the same kind the other way is ExitNotice
// Value type codes on the wire; 5 (Any) is only ever declared.
constexpr std::uint8_t kBool = 0;
constexpr std::uint8_t kInteger = 1;
constexpr std::uint8_t kReal = 2;
constexpr std::uint8_t kText = 3;
constexpr std::uint8_t kWindow = 4;
constexpr std::size_t kMaxCallArguments = 16;
constexpr std::size_t kMaxEventValues = 4;
constexpr std::size_t kMaxActionName = 256;
constexpr DWORD kSlowCommandMs = 500;
constexpr std::uint32_t kFloodReplies = 20;
constexpr std::uint32_t kFloodSeqOffset = 1000;
// Settings value tags; 4 to 6 are all texts, 7 and 8 have no value form.
constexpr std::uint8_t kTagBool = 0;
constexpr std::uint8_t kTagInt64 = 1;
constexpr std::uint8_t kTagReal = 2;
constexpr std::uint8_t kTagInt32 = 3;
constexpr std::uint8_t kTagChoice = 6;
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxSettingText = 2048;
constexpr std::size_t kMaxSettingsMessage = 32768;
constexpr DWORD kLateSettingsMs = 4000;
constexpr DWORD kPollMs = 50;
constexpr DWORD kOpenPatienceMs = 5000;

struct BuiltinEntry {
    std::string name;
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    std::vector<std::uint8_t> parameters;
    std::uint8_t result = 0;
};

struct EventEntry {
    std::string name;
    std::vector<std::uint8_t> values;
};

enum class Engine { Echo, Silent, Fail };

// How a SettingsRequest is answered; status is used by Status only.
enum class SettingsMode { Answer, Silent, Malformed, Late, OldSeq, Status };

struct SettingsAnswer {
    SettingsMode mode = SettingsMode::Answer;
    std::uint8_t status = 0;
};

// A settings value as it travels; only the field of its tag means anything.
struct Tagged {
    std::uint8_t tag = kTagBool;
    std::int64_t number = 0;  // tags 0, 1 and 3
    double real = 0.0;        // tag 2
    std::string text;         // tags 4 to 6
};

struct SettingsRequest {
    std::uint32_t seq = 0;
    std::uint8_t op = 0;
    std::string key;
    std::uint16_t first = 0;
    Tagged value;
};

struct SettingDescriptor {
    std::uint8_t type = 0;
    std::string key;
    std::string label;
    double min = 0.0;
    double max = 0.0;
    std::vector<std::pair<std::string, std::string>> choices;  // value, label
    Tagged initial;
    Tagged current;
};

// A script value as it travels; only the field of its type means anything.
struct Value {
    std::uint8_t type = kInteger;
    bool flag = false;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::uint64_t window = 0;
};

struct Steering {
    std::string channel = "VantrelPluginPeer";
    bool handshake = true;
    std::uint32_t minVersion = 1;
    std::uint32_t maxVersion = 2;
    std::uint32_t caps = 1;
    bool pong = true;
    bool exitOnShutdown = true;
    std::wstring log;
    std::optional<int> probeExit;
    std::optional<std::string> probeName;
    std::optional<std::string> probeNameHex;  // parsed when the probe runs, where a bad one can be logged
    DWORD probeSleepMs = 0;
    std::optional<std::uint32_t> exitAtStart;
    std::optional<std::uint32_t> pongUntil;
    DWORD handshakeDelayMs = 0;
    std::optional<std::string> styles;
    bool trailEcho = false;
    std::string prefix;
    std::string engineKey;
    std::vector<BuiltinEntry> builtins;
    bool catalogAnswers = true;
    DWORD catalogDelayMs = 0;
    std::uint32_t catalogPage = 0;
    std::vector<EventEntry> events;
    bool eventsCatalogAnswers = true;
    std::optional<DWORD> eventsDelayMs;
    std::optional<std::uint32_t> eventsPage;
    Engine engine = Engine::Echo;
    DWORD commandDelayMs = 0;
};

// A message and what its log line says once it has gone.
struct Outgoing {
    std::vector<std::uint8_t> message;
    std::string what;
};

// One whose time has not come yet. The answers of a call carry its id, so that a CallCancel can take
// them back.
struct Deferred {
    ULONGLONG due = 0;
    std::uint32_t callId = 0;
    Outgoing out;
    bool retry = false;  // kept until the ring has room, instead of dropped
};

// A call that waits on call-backs, or that the callback command asked one in. Call-back answers carry
// only the call-back id, so the id finds the call that awaits it.
enum class CallMode { Commanded, Back, Many };

struct CallState {
    std::uint32_t callId = 0;
    CallMode mode = CallMode::Commanded;
    std::uint32_t own = 0;  // call-back ids 1..own are the builtin's own
    std::uint32_t answered = 0;
    std::uint32_t nextCallback = 1;
    std::vector<std::uint32_t> awaited;
};

// How PresentationSync is answered: at once, never, or after a delay.
struct SyncAnswer {
    bool answers = true;
    DWORD delayMs = 0;
};

struct Channel {
    HANDLE mapping = nullptr;
    std::uint8_t* view = nullptr;
    HANDLE primaryReady = nullptr;
    HANDLE secondaryReady = nullptr;
};

HANDLE g_log = INVALID_HANDLE_VALUE;
Channel g_channel;
bool g_pong = true;
std::optional<std::uint32_t> g_pongUntil;
SyncAnswer g_sync;
SettingsAnswer g_settings;
const Steering* g_steering = nullptr;
std::vector<Deferred> g_deferred;
std::vector<CallState> g_calls;

std::string HexNumber(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string KindName(std::uint8_t kind) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(kind));
    return text;
}

// Decimal, or hexadecimal after 0x; a leading zero is not octal.
std::optional<std::uint32_t> Number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(' ', start);
        if (end != start) words.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Line breaks would split a log line.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    return out;
}

std::string Hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string ValueText(const Value& value) {
    switch (value.type) {
    case kBool:
        return value.flag ? "b:1" : "b:0";
    case kInteger:
        return "i:" + std::to_string(value.integer);
    case kReal: {
        char text[40];
        std::snprintf(text, sizeof text, "r:%.17g", value.real);
        return text;
    }
    case kText:
        return "t:" + Escaped(value.text);
    case kWindow:
        return "w:" + Hex64(value.window);
    default:
        return "x:" + std::to_string(value.type);
    }
}

std::string ValuesText(const std::vector<Value>& values) {
    std::string out;
    for (const Value& value : values) out += (out.empty() ? "" : "|") + ValueText(value);
    return out;
}

// b:0|1, i:<n>, r:<real>, t:<text>, w:<n> (decimal or 0x hexadecimal); the whole word must be used.
std::optional<Value> ParseValue(std::string_view word) {
    if (word.size() < 2 || word[1] != ':') return std::nullopt;
    const std::string rest(word.substr(2));
    Value value;
    char* end = nullptr;
    switch (word[0]) {
    case 'b':
        if (rest != "0" && rest != "1") return std::nullopt;
        value.type = kBool;
        value.flag = rest == "1";
        return value;
    case 'i':
        value.type = kInteger;
        value.integer = std::strtoll(rest.c_str(), &end, 10);
        break;
    case 'r':
        value.type = kReal;
        value.real = std::strtod(rest.c_str(), &end);
        break;
    case 't':
        value.type = kText;
        value.text = rest;
        return value;
    case 'w': {
        const bool hex = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
        value.type = kWindow;
        value.window = std::strtoull(rest.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
        break;
    }
    default:
        return std::nullopt;
    }
    if (rest.empty() || end != rest.c_str() + rest.size()) return std::nullopt;
    return value;
}

// Type digits, one code each.
std::optional<std::vector<std::uint8_t>> TypeDigits(std::string_view text) {
    std::vector<std::uint8_t> codes;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        codes.push_back(static_cast<std::uint8_t>(c - '0'));
    }
    return codes;
}

// name:min:max:parameter digits:return type,...; a malformed entry is left out.
std::vector<BuiltinEntry> ParseBuiltins(std::string_view text) {
    std::vector<BuiltinEntry> entries;
    if (text.empty()) return entries;
    for (const std::string_view item : Split(text, ',')) {
        const std::vector<std::string_view> parts = Split(item, ':');
        if (parts.size() != 5) continue;
        const auto min = Number(parts[1]);
        const auto max = Number(parts[2]);
        const auto parameters = TypeDigits(parts[3]);
        const auto result = Number(parts[4]);
        if (!min || !max || !parameters || !result) continue;
        entries.push_back({std::string(parts[0]), static_cast<std::uint8_t>(*min), static_cast<std::uint8_t>(*max),
                           *parameters, static_cast<std::uint8_t>(*result)});
    }
    return entries;
}

// name:value digits,...; a malformed entry is left out.
std::vector<EventEntry> ParseEvents(std::string_view text) {
    std::vector<EventEntry> entries;
    if (text.empty()) return entries;
    for (const std::string_view item : Split(text, ',')) {
        const std::vector<std::string_view> parts = Split(item, ':');
        const auto values = parts.size() == 2 ? TypeDigits(parts[1]) : std::nullopt;
        if (values) entries.push_back({std::string(parts[0]), *values});
    }
    return entries;
}

// The log is opened for appending only, so each line lands whole at the end even while a child started
// by the child command writes to the same file.
void OpenLog(const std::wstring& path) {
    g_log = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Log(const std::string& line) {
    if (g_log == INVALID_HANDLE_VALUE) return;
    const std::string bytes = line + "\n";
    DWORD written = 0;
    ::WriteFile(g_log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::FlushFileBuffers(g_log);
}

std::optional<SyncAnswer> ParseSync(std::string_view text) {
    if (text == "answer") return SyncAnswer{};
    if (text == "never") return SyncAnswer{false, 0};
    if (const auto ms = Number(text)) return SyncAnswer{true, *ms};
    return std::nullopt;
}

std::optional<SettingsAnswer> ParseSettings(std::string_view text) {
    if (text == "answer") return SettingsAnswer{};
    if (text == "silent") return SettingsAnswer{SettingsMode::Silent};
    if (text == "malformed") return SettingsAnswer{SettingsMode::Malformed};
    if (text == "late") return SettingsAnswer{SettingsMode::Late};
    if (text == "oldseq") return SettingsAnswer{SettingsMode::OldSeq};
    if (text.substr(0, 6) == "status") {
        const auto status = Number(text.substr(6));
        if (status && *status <= 0xFF) return SettingsAnswer{SettingsMode::Status, static_cast<std::uint8_t>(*status)};
    }
    return std::nullopt;
}

// A UTF-16 field of the host's records as UTF-8 (up to its terminating zero).
std::string TextField(const std::uint8_t* field, std::size_t units) {
    std::wstring text;
    for (std::size_t i = 0; i < units; ++i) {
        const wchar_t unit = static_cast<wchar_t>(LoadU16(field + 2 * i));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf8(text);
}

// The payload of one style page: id:flags:key:name entries separated by commas ("-" or empty: none).
std::optional<std::vector<std::uint8_t>> StylePage(std::uint32_t total, std::uint32_t first, std::string_view spec) {
    std::vector<std::vector<std::string_view>> entries;
    if (spec != "-" && !spec.empty()) {
        for (std::size_t start = 0; start <= spec.size();) {
            const std::size_t comma = std::min(spec.find(',', start), spec.size());
            const std::string_view entry = spec.substr(start, comma - start);
            std::vector<std::string_view> parts;
            for (std::size_t at = 0; at <= entry.size();) {
                const std::size_t colon = std::min(entry.find(':', at), entry.size());
                parts.push_back(entry.substr(at, colon - at));
                at = colon + 1;
            }
            if (parts.size() != 4) return std::nullopt;
            entries.push_back(parts);
            start = comma + 1;
        }
    }
    std::vector<std::uint8_t> payload;
    AppendU16(payload, static_cast<std::uint16_t>(total));
    AppendU16(payload, static_cast<std::uint16_t>(first));
    AppendU16(payload, static_cast<std::uint16_t>(entries.size()));
    for (const std::vector<std::string_view>& parts : entries) {
        const bool negative = !parts[0].empty() && parts[0][0] == '-';
        const auto magnitude = Number(negative ? parts[0].substr(1) : parts[0]);
        const auto flags = Number(parts[1]);
        if (!magnitude || !flags) return std::nullopt;
        AppendU32(payload, negative ? 0u - *magnitude : *magnitude);
        AppendU16(payload, static_cast<std::uint16_t>(*flags));
        for (const std::string_view text : {parts[2], parts[3]}) {
            AppendU16(payload, static_cast<std::uint16_t>(text.size()));
            payload.insert(payload.end(), text.begin(), text.end());
        }
    }
    return payload;
}

Steering ReadSteering(const std::wstring& exe) {
    Steering steering;
    steering.log = WithExtension(exe, L".log");
    const std::optional<std::string> text = ReadWholeFile(WithExtension(exe, L".steer"));
    if (!text) return steering;
    std::string_view rest = *text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "channel") {
            steering.channel = value;
        } else if (key == "handshake") {
            if (value == "none") {
                steering.handshake = false;
                continue;
            }
            const std::size_t first = value.find(',');
            const std::size_t second = first == std::string_view::npos ? first : value.find(',', first + 1);
            if (second == std::string_view::npos) continue;
            const auto min = Number(value.substr(0, first));
            const auto max = Number(value.substr(first + 1, second - first - 1));
            const auto caps = Number(value.substr(second + 1));
            if (!min || !max || !caps) continue;
            steering.handshake = true;
            steering.minVersion = *min;
            steering.maxVersion = *max;
            steering.caps = *caps;
        } else if (key == "pong") {
            steering.pong = value != "no";
        } else if (key == "shutdown") {
            steering.exitOnShutdown = value != "ignore";
        } else if (key == "log") {
            steering.log = Wide(value);
        } else if (key == "probe_exit") {
            if (const auto code = Number(value)) steering.probeExit = static_cast<int>(*code);
        } else if (key == "probe_name") {
            steering.probeName = std::string(value);
        } else if (key == "probe_name_hex") {
            steering.probeNameHex = std::string(value);
        } else if (key == "probe_sleep_ms") {
            if (const auto ms = Number(value)) steering.probeSleepMs = *ms;
        } else if (key == "exit_at_start") {
            if (const auto code = Number(value)) steering.exitAtStart = *code;
        } else if (key == "pong_until") {
            if (const auto seq = Number(value)) steering.pongUntil = *seq;
        } else if (key == "handshake_delay_ms") {
            if (const auto ms = Number(value)) steering.handshakeDelayMs = *ms;
        } else if (key == "trail_echo") {
            steering.trailEcho = value == "yes";
        } else if (key == "styles") {
            steering.styles = std::string(value);
        } else if (key == "sync") {
            if (const auto sync = ParseSync(value)) g_sync = *sync;
        } else if (key == "prefix") {
            steering.prefix = value;
        } else if (key == "engine_key") {
            steering.engineKey = value;
        } else if (key == "builtins") {
            steering.builtins = ParseBuiltins(value);
        } else if (key == "catalog") {
            steering.catalogAnswers = value != "silent";
        } else if (key == "catalog_delay_ms") {
            if (const auto ms = Number(value)) steering.catalogDelayMs = *ms;
        } else if (key == "catalog_page") {
            if (const auto size = Number(value)) steering.catalogPage = *size;
        } else if (key == "events") {
            steering.events = ParseEvents(value);
        } else if (key == "events_catalog") {
            steering.eventsCatalogAnswers = value != "silent";
        } else if (key == "events_delay_ms") {
            if (const auto ms = Number(value)) steering.eventsDelayMs = *ms;
        } else if (key == "events_page") {
            if (const auto size = Number(value)) steering.eventsPage = *size;
        } else if (key == "engine") {
            if (value == "silent") steering.engine = Engine::Silent;
            else if (value == "fail") steering.engine = Engine::Fail;
            else if (value == "echo") steering.engine = Engine::Echo;
        } else if (key == "command_delay_ms") {
            if (const auto ms = Number(value)) steering.commandDelayMs = *ms;
        } else if (key == "settings") {
            if (const auto settings = ParseSettings(value)) g_settings = *settings;
        }
    }
    return steering;
}

// Every message the plugin writes goes through here: one record, then the host is woken.
bool Send(std::span<const std::uint8_t> message) {
    if (!vn::peer::PeerWrite(vn::peer::RingB(g_channel.view), message)) return false;
    ::SetEvent(g_channel.secondaryReady);
    return true;
}

bool SendKind(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    return Send(vn::peer::PeerMessage(kind, payload));
}

void Sent(bool ok, const std::string& what) { Log((ok ? "sent " : "drop ") + what); }

void SendHandshake(std::uint32_t min, std::uint32_t max, std::uint32_t caps) {
    std::vector<std::uint8_t> payload;
    AppendU16(payload, static_cast<std::uint16_t>(min));
    AppendU16(payload, static_cast<std::uint16_t>(max));
    AppendU32(payload, caps);
    payload.resize(136, 0);
    Sent(SendKind(kHandshake, payload), "Handshake min=" + std::to_string(min) + " max=" + std::to_string(max) +
                                            " caps=" + HexNumber(caps));
}

void SendSeq(std::uint8_t kind, const char* name, std::uint32_t seq) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, seq);
    Sent(SendKind(kind, payload), std::string(name) + " seq=" + std::to_string(seq));
}

// One style page; `whole` makes its total the number of styles it carries.
void SendStyles(std::uint32_t total, std::string_view spec, bool whole, std::uint32_t first = 0) {
    std::optional<std::vector<std::uint8_t>> page = StylePage(total, first, spec);
    if (!page) return Log("bad styles");
    if (whole) {
        (*page)[0] = (*page)[4];
        (*page)[1] = (*page)[5];
    }
    Sent(SendKind(kStyleCatalogPage, *page), "StyleCatalogPage total=" + std::to_string(LoadU16(page->data())) +
                                                 " first=" + std::to_string(first) +
                                                 " count=" + std::to_string(LoadU16(page->data() + 4)));
}

void AppendU64(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    AppendU32(bytes, static_cast<std::uint32_t>(value));
    AppendU32(bytes, static_cast<std::uint32_t>(value >> 32));
}

// A u16 byte count and the bytes; nothing longer than the count can say is ever asked for here.
void AppendText(std::vector<std::uint8_t>& bytes, std::string_view text) {
    AppendU16(bytes, static_cast<std::uint16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendValue(std::vector<std::uint8_t>& bytes, const Value& value) {
    bytes.push_back(value.type);
    switch (value.type) {
    case kBool:
        bytes.push_back(value.flag ? 1 : 0);
        break;
    case kInteger:
        AppendU64(bytes, static_cast<std::uint64_t>(value.integer));
        break;
    case kReal:
        AppendU64(bytes, std::bit_cast<std::uint64_t>(value.real));
        break;
    case kText:
        AppendText(bytes, value.text);
        break;
    default:  // Window, and the codes a test sends to see them refused
        AppendU64(bytes, value.window);
        break;
    }
}

// Reads a payload front to back. The first field that is not all there, or that Fail() refuses, spoils
// the reader: later reads give zeros and Done() stays false, so a decoder checks once at its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t U8() { return Has(1) ? bytes_[at_++] : 0; }
    std::uint16_t U16() { return Has(2) ? Step(LoadU16(bytes_.data() + at_), 2) : 0; }
    std::uint32_t U32() { return Has(4) ? Step(LoadU32(bytes_.data() + at_), 4) : 0; }
    std::uint64_t U64() {
        if (!Has(8)) return 0;
        const std::uint64_t low = LoadU32(bytes_.data() + at_);
        return Step(low | std::uint64_t{LoadU32(bytes_.data() + at_ + 4)} << 32, 8);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::string Text() { return Chars(U16()); }
    // That many bytes, as they are.
    std::string Chars(std::size_t size) {
        if (!Has(size)) return {};
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return text;
    }
    // A flag byte must be 0 or 1.
    bool Flag() {
        const std::uint8_t byte = U8();
        if (byte > 1) Fail();
        return byte == 1;
    }
    Value ReadValue() {
        Value value;
        value.type = U8();
        switch (value.type) {
        case kBool:
            value.flag = Flag();
            break;
        case kInteger:
            value.integer = static_cast<std::int64_t>(U64());
            break;
        case kReal:
            value.real = std::bit_cast<double>(U64());
            break;
        case kText:
            value.text = Text();
            break;
        case kWindow:
            value.window = U64();
            break;
        default:
            Fail();  // Any, or no type at all
        }
        return value;
    }
    void Fail() { ok_ = false; }
    bool Ok() const { return ok_; }
    bool Done() const { return ok_ && at_ == bytes_.size(); }

private:
    bool Has(std::size_t size) {
        if (ok_ && bytes_.size() - at_ >= size) return true;
        ok_ = false;
        return false;
    }
    template <typename T>
    T Step(T value, std::size_t size) {
        at_ += size;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void Short(const char* name, const std::string& version, std::span<const std::uint8_t> payload) {
    Log(std::string("recv ") + name + version + " short payload=" + Hex(payload));
}

void Post(const Outgoing& out) { Sent(Send(out.message), out.what); }

void Defer(Outgoing out, DWORD delayMs, std::uint32_t callId = 0, bool retry = false) {
    g_deferred.push_back({::GetTickCount64() + delayMs, callId, std::move(out), retry});
}

// Sent now when the ring has room and nothing else waits for it, else as soon as there is room.
void Keep(Outgoing out, std::uint32_t callId) {
    const bool waiting =
        std::any_of(g_deferred.begin(), g_deferred.end(), [](const Deferred& item) { return item.retry; });
    if (!waiting && Send(out.message)) return Sent(true, out.what);
    Defer(std::move(out), 0, callId, true);
}

// Sends what has come due, oldest first. A kept message that still does not fit holds back the rest, so
// that a call's result never overtakes what went before it.
void SendDue() {
    const ULONGLONG now = ::GetTickCount64();
    for (auto it = g_deferred.begin(); it != g_deferred.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        const bool sent = Send(it->out.message);
        if (!sent && it->retry) return;
        Sent(sent, it->out.what);
        it = g_deferred.erase(it);
    }
}

// How long the main loop may wait for ring A before something is due.
DWORD WaitMs() {
    const ULONGLONG now = ::GetTickCount64();
    ULONGLONG wait = kPollMs;
    for (const Deferred& item : g_deferred) wait = std::min(wait, item.due > now ? item.due - now : 0);
    // Only a result held back for room is ever overdue: it is tried again soon, not in a busy loop.
    return static_cast<DWORD>(std::max<ULONGLONG>(wait, 1));
}

Outgoing CallResult(std::uint32_t callId, const Value& value) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, callId);
    payload.push_back(1);
    AppendValue(payload, value);
    return {vn::peer::PeerMessage(kCallResult, payload),
            "CallResult id=" + std::to_string(callId) + " ok=1 value=" + ValueText(value)};
}

Outgoing CallError(std::uint32_t callId, std::string_view error) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, callId);
    payload.push_back(0);
    AppendText(payload, error);
    return {vn::peer::PeerMessage(kCallResult, payload),
            "CallResult id=" + std::to_string(callId) + " ok=0 error=" + Escaped(error)};
}

Outgoing CallText(std::uint32_t callId, std::string_view line) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, callId);
    AppendText(payload, line);
    return {vn::peer::PeerMessage(kCallText, payload),
            "CallText id=" + std::to_string(callId) + " text=" + Escaped(line)};
}

Outgoing CallbackRequest(std::uint32_t callId, std::uint32_t callbackId, std::string_view script) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, callId);
    AppendU32(payload, callbackId);
    AppendText(payload, script);
    return {vn::peer::PeerMessage(kCallbackRequest, payload), "CallbackRequest id=" + std::to_string(callId) +
                                                                 " callback=" + std::to_string(callbackId) +
                                                                 " script=" + Escaped(script)};
}

Value Integer(std::int64_t number) {
    Value value;
    value.integer = number;
    return value;
}

std::int64_t FirstInteger(const std::vector<Value>& args, std::int64_t fallback) {
    return !args.empty() && args[0].type == kInteger ? args[0].integer : fallback;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

CallState& StateOf(std::uint32_t callId) {
    for (CallState& state : g_calls)
        if (state.callId == callId) return state;
    g_calls.push_back({});
    g_calls.back().callId = callId;
    return g_calls.back();
}

void AskCallback(CallState& state, std::string_view script) {
    const std::uint32_t callbackId = state.nextCallback++;
    state.awaited.push_back(callbackId);
    Post(CallbackRequest(state.callId, callbackId, script));
}

// The documentation texts of a page, when it is documented.
std::string Description(const std::string& name, std::string_view language) {
    return name + " does things" + (language.empty() ? std::string() : " (" + std::string(language) + ")");
}

std::string ParameterName(std::size_t index) {
    return index < 26 ? std::string(1, static_cast<char>('a' + index)) : "p" + std::to_string(index);
}

// The page slice [first, first + count) of a catalogue of `total` entries.
std::size_t PageCount(std::size_t total, std::size_t first, std::uint32_t pageSize) {
    if (first >= total) return 0;
    return pageSize == 0 ? total - first : std::min<std::size_t>(total - first, pageSize);
}

Outgoing ExtensionCatalogPage(const Steering& steering, std::uint32_t seq, bool docs, std::uint16_t first,
                              std::string_view language) {
    const std::size_t total = steering.builtins.size();
    const std::size_t count = PageCount(total, first, steering.catalogPage);
    std::vector<std::uint8_t> payload;
    AppendU32(payload, seq);
    payload.push_back(docs ? 1 : 0);
    AppendU16(payload, static_cast<std::uint16_t>(total));
    AppendU16(payload, first);
    AppendText(payload, steering.prefix);
    AppendText(payload, steering.engineKey);
    AppendU16(payload, static_cast<std::uint16_t>(count));
    for (std::size_t i = first; i < first + count; ++i) {
        const BuiltinEntry& entry = steering.builtins[i];
        AppendText(payload, entry.name);
        payload.push_back(entry.min);
        payload.push_back(entry.max);
        payload.insert(payload.end(), entry.parameters.begin(), entry.parameters.end());
        payload.push_back(entry.result);
        if (!docs) continue;
        payload.push_back(1);
        for (std::size_t p = 0; p < entry.max; ++p) AppendText(payload, ParameterName(p));
        AppendText(payload, Description(entry.name, language));
        AppendText(payload, entry.name + " result");
    }
    return {vn::peer::PeerMessage(kExtensionCatalogReply, payload),
            "ExtensionCatalogReply seq=" + std::to_string(seq) + " total=" + std::to_string(total) +
                " first=" + std::to_string(first) + " count=" + std::to_string(count)};
}

Outgoing EventCatalogPage(const Steering& steering, std::uint32_t seq, bool docs, std::uint16_t first,
                          std::string_view language) {
    const std::size_t total = steering.events.size();
    const std::size_t count = PageCount(total, first, steering.eventsPage.value_or(steering.catalogPage));
    std::vector<std::uint8_t> payload;
    AppendU32(payload, seq);
    payload.push_back(docs ? 1 : 0);
    AppendU16(payload, static_cast<std::uint16_t>(total));
    AppendU16(payload, first);
    AppendU16(payload, static_cast<std::uint16_t>(count));
    for (std::size_t i = first; i < first + count; ++i) {
        const EventEntry& entry = steering.events[i];
        AppendText(payload, entry.name);
        payload.push_back(static_cast<std::uint8_t>(entry.values.size()));
        payload.insert(payload.end(), entry.values.begin(), entry.values.end());
        if (!docs) continue;
        AppendText(payload, entry.name + " label");
        AppendText(payload, Description(entry.name, language));
        for (std::size_t v = 0; v < entry.values.size(); ++v) AppendText(payload, ParameterName(v));
    }
    return {vn::peer::PeerMessage(kEventCatalogReply, payload),
            "EventCatalogReply seq=" + std::to_string(seq) + " total=" + std::to_string(total) +
                " first=" + std::to_string(first) + " count=" + std::to_string(count)};
}

// Both catalogue requests: u32 sequence, documentation flag, u16 first index, text language.
void OnCatalogRequest(std::span<const std::uint8_t> payload, const std::string& version, const Steering& steering,
                      bool events) {
    const char* name = events ? "EventCatalogRequest" : "ExtensionCatalogRequest";
    Reader in(payload);
    const std::uint32_t seq = in.U32();
    const bool docs = in.Flag();
    const std::uint16_t first = in.U16();
    const std::string language = in.Text();
    if (!in.Done()) return Short(name, version, payload);
    Log(std::string("recv ") + name + version + " seq=" + std::to_string(seq) + " docs=" + (docs ? "1" : "0") +
        " first=" + std::to_string(first) + " lang=" + Escaped(language));
    const char* reply = events ? "EventCatalogReply" : "ExtensionCatalogReply";
    if (!(events ? steering.eventsCatalogAnswers : steering.catalogAnswers))
        return Log(std::string("skip ") + reply + " seq=" + std::to_string(seq));
    Outgoing page = events ? EventCatalogPage(steering, seq, docs, first, language)
                           : ExtensionCatalogPage(steering, seq, docs, first, language);
    const DWORD delayMs = events ? steering.eventsDelayMs.value_or(steering.catalogDelayMs) : steering.catalogDelayMs;
    if (delayMs == 0) Post(page);
    else Defer(std::move(page), delayMs);
}

// The answer of a builtin goes by the end of its name.
void AnswerCall(std::uint32_t callId, const std::string& name, const std::vector<Value>& args) {
    if (EndsWith(name, "Echo")) {
        Post(CallResult(callId, args.empty() ? Integer(0) : args[0]));
    } else if (EndsWith(name, "Slow")) {
        Log("hold call id=" + std::to_string(callId));
    } else if (EndsWith(name, "Fail")) {
        Post(CallError(callId, "boom"));
    } else if (EndsWith(name, "Lines")) {
        for (const char* line : {"line 1", "line 2", "line 3"}) Post(CallText(callId, line));
        Post(CallResult(callId, Integer(3)));
    } else if (EndsWith(name, "Flood")) {
        // Lines as fast as the ring takes them, unlogged; the result waits for room instead.
        const std::int64_t count = std::clamp<std::int64_t>(FirstInteger(args, 2000), 0, 10000000);
        std::int64_t sent = 0;
        for (std::int64_t k = 1; k <= count; ++k) sent += Send(CallText(callId, "flood " + std::to_string(k)).message);
        Log("flood-text sent=" + std::to_string(sent));
        Keep(CallResult(callId, Integer(count)), callId);
    } else if (EndsWith(name, "Type")) {
        const std::int64_t type = FirstInteger(args, 0);
        Value value;
        value.type = static_cast<std::uint8_t>(type);
        if (type == kBool) value.flag = true;
        else if (type == kInteger) value.integer = 7;
        else if (type == kReal) value.real = 2.5;
        else if (type == kText) value.text = "seven";
        else if (type == kWindow) value.window = 0x1234;
        // Any other code goes out with eight zero bytes after it: a value the host must not take.
        Post(CallResult(callId, value));
    } else if (EndsWith(name, "Wait")) {
        const std::int64_t ms = std::clamp<std::int64_t>(FirstInteger(args, 0), 0, 0x7FFFFFFF);
        Log("wait call id=" + std::to_string(callId) + " ms=" + std::to_string(ms));
        Defer(CallResult(callId, Integer(ms)), static_cast<DWORD>(ms), callId);
    } else if (EndsWith(name, "Back")) {
        CallState& state = StateOf(callId);
        state.mode = CallMode::Back;
        state.own = 1;
        state.awaited.push_back(1);
        state.nextCallback = std::max<std::uint32_t>(state.nextCallback, 2);
        Post(CallbackRequest(callId, 1, !args.empty() && args[0].type == kText ? args[0].text : std::string()));
    } else if (EndsWith(name, "Many")) {
        const std::int64_t count = std::clamp<std::int64_t>(FirstInteger(args, 0), 0, 100000);
        if (count == 0) return Post(CallResult(callId, Integer(0)));
        CallState& state = StateOf(callId);
        state.mode = CallMode::Many;
        state.own = static_cast<std::uint32_t>(count);
        state.answered = 0;
        for (std::uint32_t id = 1; id <= state.own; ++id) state.awaited.push_back(id);
        state.nextCallback = std::max(state.nextCallback, state.own + 1);
        for (std::uint32_t id = 1; id <= state.own; ++id) Post(CallbackRequest(callId, id, "1"));
    } else {
        Post(CallResult(callId, Integer(0)));
    }
}

// u32 call id, u16 builtin index, u8 argument count (at most 16), the arguments.
void OnBuiltinCall(std::span<const std::uint8_t> payload, const std::string& version, const Steering& steering) {
    Reader in(payload);
    const std::uint32_t callId = in.U32();
    const std::uint16_t index = in.U16();
    const std::uint8_t count = in.U8();
    if (count > kMaxCallArguments) in.Fail();
    std::vector<Value> args;
    for (std::uint8_t i = 0; i < count && in.Ok(); ++i) args.push_back(in.ReadValue());
    if (!in.Done()) return Short("BuiltinCall", version, payload);
    const std::string name = index < steering.builtins.size() ? steering.builtins[index].name : "?";
    Log("recv BuiltinCall" + version + " id=" + std::to_string(callId) + " index=" + std::to_string(index) +
        " name=" + name + " args=" + ValuesText(args));
    AnswerCall(callId, name, args);
}

void OnCallCancel(std::span<const std::uint8_t> payload, const std::string& version) {
    Reader in(payload);
    const std::uint32_t callId = in.U32();
    if (!in.Done()) return Short("CallCancel", version, payload);
    Log("recv CallCancel" + version + " id=" + std::to_string(callId));
    std::erase_if(g_deferred, [callId](const Deferred& item) { return item.callId == callId; });
    std::erase_if(g_calls, [callId](const CallState& state) { return state.callId == callId; });
}

// The trigger's own fields, as " key=value" pairs.
std::string TriggerFields(Reader& in, std::uint8_t kind) {
    const auto text = [&in](const char* key) { return std::string(" ") + key + "=" + Escaped(in.Text()); };
    const auto number = [](const char* key, std::int64_t value) {
        return std::string(" ") + key + "=" + std::to_string(value);
    };
    const auto window = [&in]() { return " window=" + Hex64(in.U64()); };
    std::string out;
    switch (kind) {
    case 1: {
        out = text("gesture");
        out += number("button", in.U8());
        std::string coords;
        for (int i = 0; i < 8; ++i) coords += (i == 0 ? "" : ",") + std::to_string(in.I32());
        out += " coords=" + coords;
        return out + window();
    }
    case 2:
        out = number("button", in.U8());
        out += number("released", in.Flag() ? 1 : 0);
        out += number("x", in.I32());
        out += number("y", in.I32());
        return out + window();
    case 3:
        out = number("horizontal", in.Flag() ? 1 : 0);
        out += number("delta", static_cast<std::int16_t>(in.U16()));
        out += number("x", in.I32());
        out += number("y", in.I32());
        return out + window();
    case 4:
        out = text("pattern");
        return out + window();
    case 5:
        out = number("vk", in.U32());
        out += " modifiers=" + HexNumber(in.U16());
        return out + window();
    case 6:
        out = text("watch");
        out += text("folder_action");
        return out + text("path");
    case 7:
        out = text("monitor");
        out += text("port");
        return out + text("line");
    case 8: {
        out = text("source");
        out += text("event");
        const std::uint8_t count = in.U8();
        if (count > kMaxEventValues) in.Fail();
        std::vector<Value> values;
        for (std::uint8_t i = 0; i < count && in.Ok(); ++i) values.push_back(in.ReadValue());
        out += " values=" + ValuesText(values);
        return out + window();
    }
    default:
        return out;
    }
}

// The script's lines: split at line feeds (a carriage return before one goes with it); a last line
// feed ends the last line rather than starting another, and an empty script has none.
std::vector<std::string> ScriptLines(std::string_view script) {
    std::vector<std::string> lines;
    while (!script.empty()) {
        const std::size_t end = std::min(script.find('\n'), script.size());
        std::string_view line = script.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        script.remove_prefix(std::min(end + 1, script.size()));
    }
    return lines;
}

// u32 call id, the trigger (kind, action, group, the kind's fields), text script.
void OnEngineRun(std::span<const std::uint8_t> payload, const std::string& version, const Steering& steering) {
    Reader in(payload);
    const std::uint32_t callId = in.U32();
    const std::uint8_t kind = in.U8();
    const std::string action = in.Text();
    const std::string group = in.Text();
    const std::string fields = TriggerFields(in, kind);
    const std::string script = in.Text();
    if (!in.Done()) return Short("EngineRun", version, payload);
    Log("recv EngineRun" + version + " id=" + std::to_string(callId) + " kind=" + std::to_string(kind) +
        " action=" + Escaped(action) + " group=" + Escaped(group) + fields + " script=" + Escaped(script));
    if (steering.engine == Engine::Silent) return Log("hold call id=" + std::to_string(callId));
    if (steering.engine == Engine::Fail) return Post(CallError(callId, "engine failed"));
    const std::vector<std::string> lines = ScriptLines(script);
    for (const std::string& line : lines) Post(CallText(callId, line));
    Post(CallResult(callId, Integer(static_cast<std::int64_t>(lines.size()))));
}

// u32 call-back id, flag ok, then the value or the error text.
void OnCallbackAnswer(std::span<const std::uint8_t> payload, const std::string& version) {
    Reader in(payload);
    const std::uint32_t callbackId = in.U32();
    const bool ok = in.Flag();
    Value value;
    std::string error;
    if (ok) value = in.ReadValue();
    else error = in.Text();
    if (!in.Done()) return Short("CallbackAnswer", version, payload);
    // The oldest call that awaits this call-back id.
    auto state = std::find_if(g_calls.begin(), g_calls.end(), [callbackId](const CallState& call) {
        return std::find(call.awaited.begin(), call.awaited.end(), callbackId) != call.awaited.end();
    });
    const bool known = state != g_calls.end();
    Log("recv CallbackAnswer" + version + " id=" + (known ? std::to_string(state->callId) : std::string("?")) +
        " callback=" + std::to_string(callbackId) + " ok=" + (ok ? "1" : "0") +
        " value=" + (ok ? ValueText(value) : std::string()) + " error=" + Escaped(error));
    if (!known) return;
    std::erase(state->awaited, callbackId);
    if (callbackId > state->own) return;  // one the callback command asked: logged only
    if (state->mode == CallMode::Back) {
        Post(ok ? CallResult(state->callId, value) : CallError(state->callId, "callback failed: " + error));
        state->mode = CallMode::Commanded;
        state->own = 0;
    } else if (state->mode == CallMode::Many && ++state->answered == state->own) {
        Post(CallResult(state->callId, Integer(state->own)));
        state->mode = CallMode::Commanded;
        state->own = 0;
    }
}

// Sent now, or after delayMs while the loop goes on answering pings.
void Later(Outgoing out, DWORD delayMs) {
    if (delayMs == 0) Post(out);
    else Defer(std::move(out), delayMs);
}

Outgoing CommandReply(std::uint32_t seq, std::string_view text) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, seq);
    payload.insert(payload.end(), text.begin(), text.end());
    return {vn::peer::PeerMessage(kCommandReply, payload),
            "CommandReply seq=" + std::to_string(seq) + " text=" + Escaped(text)};
}

// The answer goes by the whole message text.
void AnswerCommand(std::uint32_t seq, const std::string& text, DWORD delayMs) {
    if (text == "never") return Log("hold command seq=" + std::to_string(seq));
    if (text == "slow") return Later(CommandReply(seq, "slow done"), kSlowCommandMs + delayMs);
    if (text == "empty") return Later(CommandReply(seq, ""), delayMs);
    if (text == "flood") {
        // Replies the host waits for under no sequence, to see it print late ones only so often.
        for (std::uint32_t k = 1; k <= kFloodReplies; ++k)
            Later(CommandReply(seq + kFloodSeqOffset + k, "late " + std::to_string(k)), delayMs);
        return Later(CommandReply(seq, "flooded"), delayMs);
    }
    Later(CommandReply(seq, "reply: " + text), delayMs);
}

// u32 sequence, then the message to the end of the payload.
void OnCommand(std::span<const std::uint8_t> payload, const std::string& version, const Steering& steering) {
    if (payload.size() < 4) return Short("Command", version, payload);
    const std::uint32_t seq = LoadU32(payload.data());
    const std::string text(payload.begin() + 4, payload.end());
    Log("recv Command" + version + " seq=" + std::to_string(seq) + " text=" + Escaped(text));
    AnswerCommand(seq, text, steering.commandDelayMs);
}

// u32 token, u8 event code, u64 window, u16 lengths of the action and group names (each at most 256),
// then the two names. A name the host did not cut to its limit counts as malformed.
void OnActionStarted(std::span<const std::uint8_t> payload, const std::string& version) {
    Reader in(payload);
    const std::uint32_t token = in.U32();
    const std::uint8_t code = in.U8();
    const std::uint64_t window = in.U64();
    const std::uint16_t actionSize = in.U16();
    const std::uint16_t groupSize = in.U16();
    if (actionSize > kMaxActionName || groupSize > kMaxActionName) in.Fail();
    const std::string action = in.Chars(actionSize);
    const std::string group = in.Chars(groupSize);
    if (!in.Done()) return Short("ActionStarted", version, payload);
    Log("recv ActionStarted" + version + " token=" + std::to_string(token) + " code=" + std::to_string(code) +
        " window=" + Hex64(window) + " action=" + Escaped(action) + " group=" + Escaped(group));
}

// u32 token, u8 outcome; the outcome is logged as it came, so that a test sees the host's mapping.
void OnActionFinished(std::span<const std::uint8_t> payload, const std::string& version) {
    Reader in(payload);
    const std::uint32_t token = in.U32();
    const std::uint8_t outcome = in.U8();
    if (!in.Done()) return Short("ActionFinished", version, payload);
    Log("recv ActionFinished" + version + " token=" + std::to_string(token) +
        " outcome=" + std::to_string(outcome));
}

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool WellFormedUtf8(std::string_view text) {
    const auto byte = [text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t size = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < size || byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k < size; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return false;
        i += size;
    }
    return true;
}

bool IsKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// A tag and its value form; a tag without one (7, 8, above), a flag byte other than 0 or 1, a NaN or a
// bad text spoils the reader.
Tagged ReadTagged(Reader& in) {
    Tagged value;
    value.tag = in.U8();
    switch (value.tag) {
    case kTagBool:
        value.number = in.Flag() ? 1 : 0;
        break;
    case kTagInt64:
        value.number = static_cast<std::int64_t>(in.U64());
        break;
    case kTagReal:
        value.real = std::bit_cast<double>(in.U64());
        if (std::isnan(value.real)) in.Fail();
        break;
    case kTagInt32:
        value.number = in.I32();
        break;
    case 4:
    case 5:
    case kTagChoice:
        value.text = in.Text();
        if (value.text.size() > kMaxSettingText || !WellFormedUtf8(value.text)) in.Fail();
        break;
    default:
        in.Fail();
    }
    return value;
}

void AppendTagged(std::vector<std::uint8_t>& bytes, const Tagged& value) {
    bytes.push_back(value.tag);
    switch (value.tag) {
    case kTagBool:
        bytes.push_back(value.number != 0 ? 1 : 0);
        break;
    case kTagInt64:
        AppendU64(bytes, static_cast<std::uint64_t>(value.number));
        break;
    case kTagReal:
        AppendU64(bytes, std::bit_cast<std::uint64_t>(value.real));
        break;
    case kTagInt32:
        AppendU32(bytes, static_cast<std::uint32_t>(value.number));
        break;
    default:
        AppendText(bytes, value.text);
        break;
    }
}

// <tag>:<value> in the log: the flag as 0 or 1, numbers in decimal, texts as they are.
std::string TaggedText(const Tagged& value) {
    const std::string tag = std::to_string(value.tag) + ":";
    if (value.tag == kTagReal) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value.real);
        return tag + text;
    }
    if (value.tag > kTagInt32) return tag + Escaped(value.text);
    return tag + std::to_string(value.number);
}

Tagged TaggedNumber(std::uint8_t tag, std::int64_t number) {
    Tagged value;
    value.tag = tag;
    value.number = number;
    return value;
}

Tagged TaggedChoice(std::string text) {
    Tagged value;
    value.tag = kTagChoice;
    value.text = std::move(text);
    return value;
}

// The settings of the page general, in order.
const std::vector<SettingDescriptor>& GeneralSettings() {
    static const std::vector<SettingDescriptor> settings = {
        {kTagBool, "enabled", "Enabled", 0.0, 1.0, {}, TaggedNumber(kTagBool, 0), TaggedNumber(kTagBool, 1)},
        {kTagInt64, "count", "Count", 0.0, 10.0, {}, TaggedNumber(kTagInt64, 1), TaggedNumber(kTagInt64, 5)},
        {kTagChoice, "mode", "Mode", 0.0, 0.0, {{"fast", "Fast"}, {"slow", "Slow"}}, TaggedChoice("fast"),
         TaggedChoice("slow")},
    };
    return settings;
}

void AppendDescriptor(std::vector<std::uint8_t>& bytes, const SettingDescriptor& setting) {
    bytes.push_back(setting.type);
    AppendText(bytes, setting.key);
    AppendText(bytes, setting.label);
    if (setting.type > kTagChoice) return;  // items without values
    AppendU64(bytes, std::bit_cast<std::uint64_t>(setting.min));
    AppendU64(bytes, std::bit_cast<std::uint64_t>(setting.max));
    bytes.push_back(0);  // hint
    bytes.push_back(0);  // options
    bytes.push_back(static_cast<std::uint8_t>(setting.choices.size()));
    for (const auto& [value, label] : setting.choices) {
        AppendText(bytes, value);
        AppendText(bytes, label);
    }
    AppendTagged(bytes, setting.initial);
    AppendTagged(bytes, setting.current);
}

std::vector<std::uint8_t> PagesBody() {
    std::vector<std::uint8_t> body;
    AppendU16(body, 2);
    AppendText(body, "general");
    AppendText(body, "General");
    AppendU32(body, 1);
    AppendText(body, "");
    body.push_back(0);
    AppendText(body, "colors");
    AppendText(body, "Colours");
    AppendU32(body, 2);
    AppendText(body, "colors_more");
    body.push_back(1);
    return body;
}

// total, first, count and the settings from first on; another page than general has none at all.
std::vector<std::uint8_t> SettingsPageBody(const std::string& page, std::uint16_t first) {
    const std::vector<SettingDescriptor> none;
    const std::vector<SettingDescriptor>& settings = page == "general" ? GeneralSettings() : none;
    const std::size_t count = PageCount(settings.size(), first, 0);
    std::vector<std::uint8_t> body;
    AppendU16(body, static_cast<std::uint16_t>(settings.size()));
    AppendU16(body, settings.empty() ? 0 : first);
    AppendU16(body, static_cast<std::uint16_t>(count));
    for (std::size_t i = first; i < first + count; ++i) AppendDescriptor(body, settings[i]);
    return body;
}

// The body of a status 0 answer to the request.
std::vector<std::uint8_t> SettingsBody(const SettingsRequest& request) {
    std::vector<std::uint8_t> body;
    if (request.op == 1) body = PagesBody();
    else if (request.op == 2) body = SettingsPageBody(request.key, request.first);
    else if (request.op == 3) AppendTagged(body, request.value);
    return body;
}

Outgoing SettingsReply(std::uint32_t seq, std::uint8_t op, std::uint8_t status, std::span<const std::uint8_t> body,
                       bool extraByte) {
    std::vector<std::uint8_t> payload;
    AppendU32(payload, seq);
    payload.push_back(op);
    payload.push_back(status);
    payload.insert(payload.end(), body.begin(), body.end());
    if (extraByte) payload.push_back(0);
    return {vn::peer::PeerMessage(kSettingsReply, payload),
            "SettingsReply seq=" + std::to_string(seq) + " op=" + std::to_string(op) +
                " status=" + std::to_string(status) + " bytes=" + std::to_string(payload.size())};
}

void AnswerSettings(const SettingsRequest& request) {
    const SettingsAnswer answer = g_settings;
    if (answer.mode == SettingsMode::Silent) return Log("skip SettingsReply seq=" + std::to_string(request.seq));
    std::uint8_t status = 0;
    std::vector<std::uint8_t> body;
    if (answer.mode == SettingsMode::Status) {
        status = answer.status;
        if (status == 0 || status == 4) body = SettingsBody(request);
    } else if (request.op == 2 && request.key != "general") {
        status = 1;
    } else {
        body = SettingsBody(request);
    }
    const std::uint32_t seq = answer.mode == SettingsMode::OldSeq ? request.seq - 1 : request.seq;
    Outgoing reply = SettingsReply(seq, request.op, status, body, answer.mode == SettingsMode::Malformed);
    if (answer.mode != SettingsMode::Late) return Post(reply);
    Log("late SettingsReply seq=" + std::to_string(request.seq) + " ms=" + std::to_string(kLateSettingsMs));
    Defer(std::move(reply), kLateSettingsMs);
}

// u32 sequence, operation, then by operation: nothing (1); key and u16 first index (2); key and tagged
// value (3); key (4).
void OnSettingsRequest(std::span<const std::uint8_t> payload, const std::string& version) {
    Reader in(payload);
    SettingsRequest request;
    request.seq = in.U32();
    request.op = in.U8();
    if (request.op < 1 || request.op > 4) in.Fail();
    if (request.op != 1) {
        request.key = in.Text();
        if (!IsKey(request.key)) in.Fail();
    }
    if (request.op == 2) request.first = in.U16();
    if (request.op == 3) request.value = ReadTagged(in);
    if (!in.Done() || vn::peer::kMessageHeaderSize + payload.size() > kMaxSettingsMessage)
        return Short("SettingsRequest", version, payload);
    std::string line = "recv SettingsRequest" + version + " seq=" + std::to_string(request.seq) +
                       " op=" + std::to_string(request.op);
    if (request.op != 1) line += " key=" + request.key;
    if (request.op == 2) line += " first=" + std::to_string(request.first);
    if (request.op == 3) line += " value=" + TaggedText(request.value);
    Log(line);
    AnswerSettings(request);
}

bool Exiting(const Steering& steering) {
    if (!steering.exitOnShutdown) return false;
    Log("exit 0");
    return true;
}

// Logs one message from ring A and answers it; true when the plugin is to end.
bool Handle(const std::vector<std::uint8_t>& message, const Steering& steering) {
    if (message.size() < vn::peer::kMessageHeaderSize) {
        Log("recv short bytes=" + Hex(message));
        return false;
    }
    const std::uint32_t length = LoadU16(message.data());
    const std::uint8_t kind = message[2];
    const std::string version = " v" + std::to_string(message[3]);
    const std::span<const std::uint8_t> payload(message.data() + 4, message.size() - 4);
    if (length != payload.size()) {
        Log("recv bad-length kind=" + KindName(kind) + version + " length=" + std::to_string(length) +
            " payload=" + Hex(payload.first(std::min<std::size_t>(payload.size(), 64))));
        return false;
    }
    const std::uint8_t* p = payload.data();
    const auto needs = [&](std::size_t size, const char* name) {
        if (payload.size() >= size) return true;
        Log(std::string("recv ") + name + version + " short payload=" + Hex(payload));
        return false;
    };
    switch (kind) {
    case kHandshakeReply:
        if (needs(11, "HandshakeReply")) {
            Log("recv HandshakeReply" + version + " accepted=" + std::to_string(p[0]) +
                " version=" + std::to_string(LoadU16(p + 1)) + " caps=" + HexNumber(LoadU32(p + 3)) +
                " result=" + std::to_string(LoadU32(p + 7)));
            if (p[0] == 1 && steering.styles) SendStyles(0, *steering.styles, true);
        }
        return false;
    case kTrailBegin:
        if (needs(17, "TrailBegin"))
            Log("recv TrailBegin" + version + " id=" + HexNumber(LoadU32(p)) + " button=" + std::to_string(p[4]) +
                " x=" + std::to_string(LoadI32(p + 5)) + " y=" + std::to_string(LoadI32(p + 9)) +
                " color=" + HexNumber(LoadU32(p + 13)));
        return false;
    case kTrailWidth:
        if (needs(6, "TrailWidth"))
            Log("recv TrailWidth" + version + " id=" + HexNumber(LoadU32(p)) + " width=" + std::to_string(LoadU16(p + 4)));
        return false;
    case kTrailStyle:
        if (needs(8, "TrailStyle"))
            Log("recv TrailStyle" + version + " id=" + HexNumber(LoadU32(p)) + " style=" + std::to_string(LoadI32(p + 4)));
        return false;
    case kTrailPoint:
        if (steering.trailEcho && payload.size() == 12) SendSeq(kPong, "Pong", LoadU32(p + 8));
        if (needs(12, "TrailPoint"))
            Log("recv TrailPoint" + version + " id=" + HexNumber(LoadU32(p)) +
                " x=" + std::to_string(static_cast<std::int16_t>(LoadU16(p + 4))) +
                " y=" + std::to_string(static_cast<std::int16_t>(LoadU16(p + 6))) + " ms=" + std::to_string(LoadU32(p + 8)));
        return false;
    case kTrailEnd:
        if (needs(5, "TrailEnd"))
            Log("recv TrailEnd" + version + " id=" + HexNumber(LoadU32(p)) + " completed=" + std::to_string(p[4]));
        return false;
    case kHintShow:
        if (needs(1039, "HintShow"))
            Log("recv HintShow" + version + " id=" + HexNumber(LoadU32(p)) + " visible=" + std::to_string(p[4]) +
                " x=" + std::to_string(LoadI32(p + 5)) + " y=" + std::to_string(LoadI32(p + 9)) +
                " points=" + std::to_string(LoadU16(p + 1037)) + " heading=" + TextField(p + 13, 128) +
                "|action=" + TextField(p + 269, 128) + "|detail=" + TextField(p + 525, 256));
        return false;
    case kHintMove:
        if (needs(10, "HintMove"))
            Log("recv HintMove" + version + " id=" + HexNumber(LoadU32(p)) +
                " x=" + std::to_string(static_cast<std::int16_t>(LoadU16(p + 4))) +
                " y=" + std::to_string(static_cast<std::int16_t>(LoadU16(p + 6))) + " points=" + std::to_string(LoadU16(p + 8)));
        return false;
    case kHintHide:
        if (needs(4, "HintHide")) Log("recv HintHide" + version + " id=" + HexNumber(LoadU32(p)));
        return false;
    case kHintFadeOut:
        if (needs(8, "HintFadeOut"))
            Log("recv HintFadeOut" + version + " id=" + HexNumber(LoadU32(p)) + " delay=" +
                std::to_string(LoadU16(p + 4)) + " fade=" + std::to_string(LoadU16(p + 6)));
        return false;
    case kMessageShow:
    case kMessageUpdate:
        if (needs(1068, kind == kMessageShow ? "MessageShow" : "MessageUpdate"))
            Log(std::string("recv ") + (kind == kMessageShow ? "MessageShow" : "MessageUpdate") + version +
                " id=" + std::to_string(LoadU32(p)) + " location=" + std::to_string(p[4]) +
                " duration=" + std::to_string(LoadI32(p + 14)) + " title=" + TextField(p + 34, 128) +
                "|text=" + TextField(p + 423, 256));
        return false;
    case kMessageClose:
        if (needs(4, "MessageClose")) Log("recv MessageClose" + version + " id=" + std::to_string(LoadU32(p)));
        return false;
    case kStyleDemo:
        if (needs(27, "StyleDemo")) {
            if (std::all_of(p, p + 27, [](std::uint8_t byte) { return byte == 0; })) {
                Log("recv StyleDemo" + version + " end");
            } else {
                Log("recv StyleDemo" + version + " style=" + std::to_string(LoadI32(p)) + " color=" +
                    HexNumber(LoadU32(p + 4)) + " width=" + std::to_string(LoadU16(p + 8)) + " rect=" +
                    std::to_string(LoadI32(p + 10)) + "," + std::to_string(LoadI32(p + 14)) + "," +
                    std::to_string(LoadI32(p + 18)) + "," + std::to_string(LoadI32(p + 22)) +
                    " roles=" + std::to_string(p[26]));
            }
        }
        return false;
    case kPing:
        if (needs(4, "Ping")) {
            const std::uint32_t seq = LoadU32(p);
            Log("recv Ping" + version + " seq=" + std::to_string(seq));
            if (g_pong && g_pongUntil && seq > *g_pongUntil) Log("skip Pong seq=" + std::to_string(seq));
            else if (g_pong) SendSeq(kPong, "Pong", seq);
        }
        return false;
    case kTrailSettings:
        if (needs(4, "TrailSettings")) Log("recv TrailSettings" + version + " max=" + std::to_string(LoadI32(p)));
        return false;
    case kHintSettings:
        if (needs(8, "HintSettings"))
            Log("recv HintSettings" + version + " min=" + std::to_string(LoadI32(p)) +
                " delay=" + std::to_string(LoadI32(p + 4)));
        return false;
    case kSelectedStyle:
        if (needs(4, "SelectedStyle")) Log("recv SelectedStyle" + version + " id=" + std::to_string(LoadI32(p)));
        return false;
    case kRoles:
        if (needs(4, "Roles")) Log("recv Roles" + version + " mask=" + std::to_string(LoadU32(p)));
        return false;
    case kLanguage: {
        std::string tag;
        for (std::uint8_t byte : payload) {
            if (byte == 0) break;
            tag.push_back(static_cast<char>(byte));
        }
        Log("recv Language" + version + " " + tag);
        return false;
    }
    case kPresentationSync:
        if (needs(4, "PresentationSync")) {
            const std::uint32_t seq = LoadU32(p);
            Log("recv PresentationSync" + version + " seq=" + std::to_string(seq));
            if (!g_sync.answers) {
                Log("skip PresentationSyncReply seq=" + std::to_string(seq));
            } else {
                if (g_sync.delayMs > 0) ::Sleep(g_sync.delayMs);
                SendSeq(kPresentationSyncReply, "PresentationSyncReply", seq);
            }
        }
        return false;
    case kOpenSettings:
        Log("recv OpenSettings" + version);
        return false;
    case kExtensionCatalogRequest:
    case kEventCatalogRequest:
        OnCatalogRequest(payload, version, steering, kind == kEventCatalogRequest);
        return false;
    case kBuiltinCall:
        OnBuiltinCall(payload, version, steering);
        return false;
    case kCallCancel:
        OnCallCancel(payload, version);
        return false;
    case kEngineRun:
        OnEngineRun(payload, version, steering);
        return false;
    case kCallbackAnswer:
        OnCallbackAnswer(payload, version);
        return false;
    case kCommand:
        OnCommand(payload, version, steering);
        return false;
    case kActionStarted:
        OnActionStarted(payload, version);
        return false;
    case kActionFinished:
        OnActionFinished(payload, version);
        return false;
    case kSettingsRequest:
        OnSettingsRequest(payload, version);
        return false;
    case kShutdown:
        Log("recv Shutdown" + version);
        return Exiting(steering);
    default:
        Log("recv kind=" + KindName(kind) + version +
            " payload=" + Hex(payload.first(std::min<std::size_t>(payload.size(), 64))));
        return false;
    }
}

std::uint32_t g_random = 0;

std::uint8_t RandomByte() {
    if (g_random == 0) g_random = static_cast<std::uint32_t>(::GetTickCount64()) | 1;
    g_random ^= g_random << 13;
    g_random ^= g_random >> 17;
    g_random ^= g_random << 5;
    return static_cast<std::uint8_t>(g_random >> 8);
}

void StartChild() {
    std::wstring command = L"\"" + OwnPath() + L"\" -Child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        Log("child-failed " + std::to_string(::GetLastError()));
        return;
    }
    Log("child-started pid=" + std::to_string(process.dwProcessId));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

// The steer's event of that name, or the index given as a number (which may be out of range on purpose).
std::optional<std::uint16_t> EventIndex(std::string_view event) {
    const std::vector<EventEntry>& events = g_steering->events;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].name == event) return static_cast<std::uint16_t>(i);
    if (const auto number = Number(event)) return static_cast<std::uint16_t>(*number);
    return std::nullopt;
}

// u16 event index, u8 value count, the values.
std::vector<std::uint8_t> EventFire(std::uint16_t index, const std::vector<Value>& values) {
    std::vector<std::uint8_t> payload;
    AppendU16(payload, index);
    payload.push_back(static_cast<std::uint8_t>(values.size()));
    for (const Value& value : values) AppendValue(payload, value);
    return vn::peer::PeerMessage(kEventFire, payload);
}

void Command(std::string_view line) {
    Log("cmd " + std::string(line));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return;
    const std::string_view verb = words[0];
    const auto number = [&](std::size_t index) {
        return index < words.size() ? Number(words[index]) : std::nullopt;
    };
    const auto rest = [&](std::size_t index) {
        // Everything after the index-th word, spaces and all: the hex may be spaced out.
        std::size_t at = 0;
        for (std::size_t i = 0; i < index; ++i) at = line.find(' ', line.find_first_not_of(' ', at));
        return at == std::string_view::npos ? std::string_view{} : line.substr(at);
    };
    if (verb == "send") {
        const auto bytes = FromHex(rest(1));
        if (!bytes) return Log("bad hex");
        Sent(Send(*bytes), "raw size=" + std::to_string(bytes->size()));
    } else if (verb == "flood") {
        const auto count = number(1);
        const auto bytes = FromHex(rest(2));
        if (!count || !bytes) return Log("bad flood");
        std::uint32_t sent = 0;
        for (std::uint32_t i = 0; i < *count; ++i) sent += Send(*bytes) ? 1 : 0;
        Log("flood sent=" + std::to_string(sent));
    } else if (verb == "garbage") {
        const auto count = number(1);
        if (!count) return Log("bad garbage");
        const vn::peer::PeerRing ring = vn::peer::RingB(g_channel.view);
        std::atomic_ref<std::uint32_t> writePos(*ring.writePos);
        std::uint32_t w = writePos.load(std::memory_order_relaxed) % vn::peer::kRingCapacity;
        for (std::uint32_t i = 0; i < *count; ++i) ring.data[(w + i) % vn::peer::kRingCapacity] = RandomByte();
        w = static_cast<std::uint32_t>((std::uint64_t{w} + *count) % vn::peer::kRingCapacity);
        writePos.store(w, std::memory_order_release);
        ::SetEvent(g_channel.secondaryReady);
    } else if (verb == "setpos") {
        const auto value = number(2);
        if (words.size() < 3 || !value || (words[1] != "write" && words[1] != "read")) return Log("bad setpos");
        std::uint32_t* target = words[1] == "write" ? vn::peer::RingB(g_channel.view).writePos
                                                    : vn::peer::RingA(g_channel.view).readPos;
        std::atomic_ref<std::uint32_t>(*target).store(*value, std::memory_order_release);
        ::SetEvent(g_channel.secondaryReady);
    } else if (verb == "exitnotice" || verb == "exitnotice-roles") {
        Sent(SendKind(kShutdown, {}), "ExitNotice");
    } else if (verb == "exitnotice-payload") {
        const std::uint8_t extra[1] = {0};
        Sent(SendKind(kShutdown, extra), "ExitNotice payload=1");
    } else if (verb == "handshake") {
        const auto min = number(1);
        const auto max = number(2);
        const auto caps = number(3);
        if (!min || !max || !caps) return Log("bad handshake");
        SendHandshake(*min, *max, *caps);
    } else if (verb == "pong") {
        g_pong = words.size() < 2 || words[1] != "off";
    } else if (verb == "pong-until") {
        if (words.size() >= 2 && words[1] == "none") {
            g_pongUntil.reset();
        } else if (const auto seq = number(1)) {
            g_pongUntil = *seq;
        } else {
            Log("bad pong-until");
        }
    } else if (verb == "request-trail") {
        Sent(SendKind(kTrailSettingsRequest, {}), "TrailSettingsRequest");
    } else if (verb == "request-hint") {
        Sent(SendKind(kHintSettingsRequest, {}), "HintSettingsRequest");
    } else if (verb == "styles") {
        const auto total = number(1);
        const auto first = number(2);
        if (!total || !first || words.size() < 4) return Log("bad styles");
        SendStyles(*total, words[3], false, *first);
    } else if (verb == "sync") {
        const auto sync = words.size() >= 2 ? ParseSync(words[1]) : std::nullopt;
        if (!sync) return Log("bad sync");
        g_sync = *sync;
    } else if (verb == "fire") {
        const auto index = words.size() >= 2 ? EventIndex(words[1]) : std::nullopt;
        if (!index) return Log("bad fire");
        std::vector<Value> values;
        for (std::size_t i = 2; i < words.size(); ++i) {
            const auto value = ParseValue(words[i]);
            if (!value) return Log("bad fire");
            values.push_back(*value);
        }
        Sent(Send(EventFire(*index, values)),
             "EventFire event=" + std::string(words[1]) + " values=" + std::to_string(values.size()));
    } else if (verb == "fire-many") {
        const auto count = number(1);
        const auto index = words.size() >= 3 ? EventIndex(words[2]) : std::nullopt;
        if (!count || !index) return Log("bad fire-many");
        const std::vector<std::uint8_t> message = EventFire(*index, {});
        std::uint32_t sent = 0;
        for (std::uint32_t i = 0; i < *count; ++i) sent += Send(message) ? 1 : 0;
        Log("fire-many sent=" + std::to_string(sent));
    } else if (verb == "callback") {
        const auto callId = number(1);
        if (!callId || words.size() < 3) return Log("bad callback");
        std::string_view script = rest(2);
        script.remove_prefix(std::min(script.find_first_not_of(' '), script.size()));
        AskCallback(StateOf(*callId), script);
    } else if (verb == "result") {
        const auto callId = number(1);
        if (!callId || words.size() < 3) return Log("bad result");
        std::string_view text = rest(2);
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        if (text.substr(0, 2) == "e:") return Post(CallError(*callId, text.substr(2)));
        const auto value = ParseValue(words[2]);
        if (!value) return Log("bad result");
        Post(CallResult(*callId, *value));
    } else if (verb == "reply") {
        const auto seq = number(1);
        if (!seq) return Log("bad reply");
        std::string_view text = rest(2);
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        Post(CommandReply(*seq, text));
    } else if (verb == "settings") {
        const auto settings = words.size() >= 2 ? ParseSettings(words[1]) : std::nullopt;
        if (!settings) return Log("bad settings");
        g_settings = *settings;
    } else if (verb == "hang") {
        ::Sleep(INFINITE);
    } else if (verb == "die") {
        ::ExitProcess(number(1).value_or(0));
    } else if (verb == "child") {
        StartChild();
    } else {
        Log("unknown command");
    }
}

// Runs the complete lines appended to the command file since the last poll.
class CommandFile {
public:
    explicit CommandFile(std::wstring path) : path_(std::move(path)) {}

    void Poll() {
        HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER size{};
        ::GetFileSizeEx(file, &size);
        // A file written anew from the start is read from the start.
        if (static_cast<std::uint64_t>(size.QuadPart) < offset_) offset_ = 0;
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset_);
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        std::string bytes;
        char block[4096];
        DWORD read = 0;
        while (::ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
        ::CloseHandle(file);
        const std::size_t complete = bytes.rfind('\n');
        if (complete == std::string::npos) return;
        offset_ += complete + 1;
        std::string_view rest(bytes.data(), complete + 1);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty()) Command(line);
        }
    }

private:
    std::wstring path_;
    std::uint64_t offset_ = 0;
};

DWORD TryOpen(const std::wstring& base) {
    const std::wstring prefix = L"Local\\" + base;
    g_channel.mapping = ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, (prefix + L".Mmf").c_str());
    if (g_channel.mapping == nullptr) return ::GetLastError();
    g_channel.view = static_cast<std::uint8_t*>(
        ::MapViewOfFile(g_channel.mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, vn::peer::kMappingSize));
    if (g_channel.view == nullptr) return ::GetLastError();
    g_channel.primaryReady = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".PrimaryReady").c_str());
    if (g_channel.primaryReady == nullptr) return ::GetLastError();
    g_channel.secondaryReady =
        ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".SecondaryReady").c_str());
    if (g_channel.secondaryReady == nullptr) return ::GetLastError();
    return ERROR_SUCCESS;
}

void CloseChannel() {
    if (g_channel.view != nullptr) ::UnmapViewOfFile(g_channel.view);
    for (HANDLE handle : {g_channel.mapping, g_channel.primaryReady, g_channel.secondaryReady})
        if (handle != nullptr) ::CloseHandle(handle);
    g_channel = {};
}

// The host may still be making the objects when it has started the plugin.
bool OpenChannel(const std::wstring& base) {
    const ULONGLONG deadline = ::GetTickCount64() + kOpenPatienceMs;
    for (;;) {
        const DWORD error = TryOpen(base);
        if (error == ERROR_SUCCESS) return true;
        CloseChannel();
        if (::GetTickCount64() >= deadline) {
            Log("open failed " + std::to_string(error));
            return false;
        }
        ::Sleep(kPollMs);
    }
}

int Probe(const Steering& steering, const wchar_t* target) {
    Log("probe " + Utf8(::GetCommandLineW()));
    if (steering.probeSleepMs > 0) {
        Log("probe sleep " + std::to_string(steering.probeSleepMs));
        ::Sleep(steering.probeSleepMs);
    }
    if (steering.probeExit) {
        Log("probe exit " + std::to_string(*steering.probeExit));
        return *steering.probeExit;
    }
    std::optional<std::vector<std::uint8_t>> raw;
    if (steering.probeNameHex) {
        raw = FromHex(*steering.probeNameHex);
        if (!raw) Log("probe bad probe_name_hex");
    }
    const std::string name =
        raw ? std::string(raw->begin(), raw->end()) : steering.probeName.value_or(steering.channel);
    HANDLE file = ::CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Log("probe failed " + std::to_string(::GetLastError()));
        return 1;
    }
    DWORD written = 0;
    ::WriteFile(file, name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
    ::CloseHandle(file);
    // Raw bytes may hold line breaks or anything else that would garble the log line.
    Log(raw ? "probe wrote hex=" + Hex(*raw) : "probe wrote " + name);
    return 0;
}

// Opened and closed at once, for appending only, so that launches at the same time each add a whole line.
void CountLaunch(const std::wstring& exe) {
    HANDLE file = ::CreateFileW(WithExtension(exe, L".launches").c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Log("launches failed " + std::to_string(::GetLastError()));
    const std::string line = "launch " + std::to_string(::GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
}

int Run() {
    const std::wstring exe = OwnPath();
    const Steering steering = ReadSteering(exe);
    g_steering = &steering;
    OpenLog(steering.log);
    g_pong = steering.pong;
    g_pongUntil = steering.pongUntil;

    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    const wchar_t* probeTarget = nullptr;
    bool probe = false;
    bool child = false;
    for (int i = 1; i < argc; ++i) {
        if (::_wcsicmp(argv[i], L"-GetChannelName") == 0) {
            probe = true;
            if (i + 1 < argc) probeTarget = argv[++i];
        } else if (::_wcsicmp(argv[i], L"-ConfigDirectory") == 0) {
            ++i;
        } else if (::_wcsicmp(argv[i], L"-Child") == 0) {
            child = true;
        }
    }
    if (child) {
        Log("child pid=" + std::to_string(::GetCurrentProcessId()));
        ::Sleep(INFINITE);
    }
    if (probe) {
        if (probeTarget == nullptr && !steering.probeExit) {
            Log("probe no file");
            return 1;
        }
        return Probe(steering, probeTarget);
    }

    CountLaunch(exe);
    Log("args " + Utf8(::GetCommandLineW()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    Log((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? "show " + std::to_string(startup.wShowWindow)
                                                      : std::string("show none"));
    Log("pid " + std::to_string(::GetCurrentProcessId()));
    if (steering.exitAtStart) {
        Log("exit " + std::to_string(*steering.exitAtStart));
        return static_cast<int>(*steering.exitAtStart);
    }
    if (!OpenChannel(Wide(steering.channel))) return 2;
    Log("open ok");

    CommandFile commands(WithExtension(exe, L".commands"));
    ULONGLONG nextPoll = 0;
    if (steering.handshake) {
        if (steering.handshakeDelayMs > 0) {
            // A slow starter: it reads nothing yet, but a test can still make it speak or end first.
            Log("handshake delay " + std::to_string(steering.handshakeDelayMs));
            const ULONGLONG until = ::GetTickCount64() + steering.handshakeDelayMs;
            for (ULONGLONG now = ::GetTickCount64(); now < until; now = ::GetTickCount64()) {
                if (now >= nextPoll) {
                    nextPoll = now + kPollMs;
                    commands.Poll();
                }
                ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(kPollMs, until - now)));
            }
        }
        SendHandshake(steering.minVersion, steering.maxVersion, steering.caps);
    }
    for (;;) {
        // Woken in time for what is due, so delayed answers go out while pings are still answered.
        ::WaitForSingleObject(g_channel.primaryReady, WaitMs());
        // Drained on every turn, not only when woken: a message may have come after the last drain but
        // with the event set before it.
        while (auto message = vn::peer::PeerRead(vn::peer::RingA(g_channel.view))) {
            if (Handle(*message, steering)) {
                ::ExitProcess(0);
            }
        }
        SendDue();
        const ULONGLONG now = ::GetTickCount64();
        if (now >= nextPoll) {
            nextPoll = now + kPollMs;
            commands.Poll();
        }
    }
}

}  // namespace

#ifdef VN_PEER_GUI
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Run(); }
#else
int wmain(int, wchar_t**) { return Run(); }
#endif
