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
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PluginPeerRing.h"

namespace {

using vn::peer::AppendU16;
using vn::peer::AppendU32;
using vn::peer::LoadI32;
using vn::peer::LoadU16;
using vn::peer::LoadU32;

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
constexpr std::uint8_t kShutdown = 0xFF;  // host to plugin; the same kind the other way is ExitNotice
constexpr DWORD kPollMs = 50;
constexpr DWORD kOpenPatienceMs = 5000;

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

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring OwnPath() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring WithExtension(const std::wstring& path, const wchar_t* extension) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.find_last_of(L'.');
    const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : bytes) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    return out;
}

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

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c == ' ' || c == '\t') continue;
        else return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return bytes;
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

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    while (::ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
    ::CloseHandle(file);
    return bytes;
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
        ::WaitForSingleObject(g_channel.primaryReady, kPollMs);
        // Drained on every turn, not only when woken: a message may have come after the last drain but
        // with the event set before it.
        while (auto message = vn::peer::PeerRead(vn::peer::RingA(g_channel.view))) {
            if (Handle(*message, steering)) {
                ::ExitProcess(0);
            }
        }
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
