// The configuration window program for the end-to-end tests, copied beside Vantrel.exe as Vantrel.UI.exe:
// it makes the windows the program finds by their properties, asks the program to attach it, takes the
// session token handed over through the attach pipe and then sends the control channel the requests of a
// script beside it, logging every answer. Nothing of the program's code is shared: the wire layouts are
// written out again here, so that a change on one side alone shows up as a failing test. Its version
// information (ConfigWindowStandIn.rc) is the program's own version, so the program's version check
// passes; a test that needs it to fail brings a different file.
//
// Beside the executable, named after it:
//   .steer   read once at start, UTF-8 lines key=value (unknown keys ignored, no file = defaults):
//            channel=<base name>        Vantrel.ConfigControl: the control channel's objects are
//                                       Local\<base>.Mmf, .RequestReady, .ResponseReady and .Mutex
//            script=<path>              <exe>.script
//            log=<path>                 <exe>.log
//            hidden=yes|no              no: yes makes the windows but never shows them
//            help_window=yes|no         no: yes makes the help window too (as does an argument --help=...)
//            request_attach=yes|no      yes: the program's window (class Vantrel) is looked for every
//                                       100 ms for up to 10 s and posted RequestAttach
//            exit_on_request=yes|no     yes: ExitRequested ends the program
//            exit_after_script=yes|no   no: yes ends the program (code 0) once the script has stopped,
//                                       whatever stopped it
//            reply_timeout_ms=<n>       1000: how long a request waits for its reply
//            exit_at_start=<code>       none: ends with code right after the start line (its last line),
//                                       before any window
//   .script  the requests, run in order on a thread of their own after the first attach (once: a later
//            attach only replaces the token), with the channel opened first (for up to 10 s); UTF-8, one
//            command a line, blank lines and lines starting with # skipped. Numbers are decimal; <hex> is
//            a payload in hexadecimal digits, spaces between them allowed, - or nothing for none. Every
//            request carries version 1, the token chosen last and, but for repeat and seq0, a fresh
//            sequence (1, 2, 3...). A payload over 32,740 bytes (what a message holds) makes a bad line, but raw
//            cuts it to fit.
//            send <type> <hex>             one request
//            hello <min> <max>             type 1 with the two u16 versions
//            str <type> <text>             one string field (u16 count of UTF-16 units, the units) of the
//                                          rest of the line after the type and its spaces
//            strx <type> <count> <char>    one string field of count copies of the ASCII character
//            token guess|stale|real        the token of the requests from then on: 16 random bytes, the
//                                          stale token read at attach (zeros, logged, when there was none)
//                                          or the attach token at the time of each request (the default)
//            repeat                        the previous request again, byte for byte, sequence included
//                                          (a bad line before the first request)
//            raw <msglen> <paylen> <type> <hex>   the message length and the header's payload length as
//                                          given, then as much of the payload as the region holds
//            seq0 <type> <hex>             a request whose sequence is 0 (never published)
//            flood <n>                     RequestReady set n times with nothing written, then 200 ms of
//                                          watching for replies
//            hold_mutex <ms>               the channel's mutex taken and held that long
//            wait <ms>                     a pause
//            wait_file <name>              a pause until a file of that name is beside the executable
//                                          (60 s at most), so that a test can step the script
//            include <name>                wait_file, then the commands of that file (a bad one is
//                                          logged as bad line <name>:<n>); at most 4 deep
//            timeout <ms>                  the reply time-out from then on
//            bench <count> <type> <hex>    the request count times, each round trip timed
//            exit <code>                   the program ends at once with code (0 without one)
//            mark <text>                   only logged, so that a test can find its place
//            download <type> <file>        56 or 118 from offset 0 to the end, into that file beside the
//                                          executable (logged once: downloaded <type> <bytes> in <ms> ms, or
//                                          download failed <type> <status>)
//            upload <begin> <chunk> <file> that file announced with 58 or 120 and sent with 60 or 122 in
//                                          chunks of 32,640 bytes (uploaded <begin> <bytes> in <ms> ms, or upload
//                                          failed <type> <status>)
//   .token   the last attach token as 32 hexadecimal digits, written before attach ok is logged; the one
//            found there at an attach (from an earlier attach, of this run or another) is the stale token.
//            A bad attach changes neither the token nor the file.
//   .log     one line per event, appended and flushed as it happens (or at the steer's log= path); never
//            truncated, so each start's lines follow the last one's:
//            start <pid> <arguments>       the command line after the program's name, as it was given
//            requested attach | no program window
//            attach ok | attach bad <reason>   reason: no handle, read <error>, short <bytes>, magic
//            showpage <wParam>, showhelp <wParam>   with " help-window" when the help window got it
//            exit requested
//            no script | channel open | channel missing | layout bad
//            reply <request type> <reply type> <reply version> <payload hex or ->
//            noreply <request type>        no reply with the request's sequence within the time-out
//            badreply <request type> <message length> <payload length>   a reply whose lengths disagree
//            no mutex <request type>       the mutex was not had within 5 s; nothing was sent
//            stray reply <sequence> <reply type> <reply version> <payload hex or ->   seen by flood
//            flooded <n>, held mutex, no mutex hold, file <name>, no file <name>, no stale token
//            bench <type> n=<count> answered=<k> p50=<us> p99=<us> max=<us>   over the answered ones
//            mark <text>, bad line <n> (1-based, counting every line), script done
//            no window <error>             the main window could not be made (ends with code 1)
//            end                           before every other end but exit_at_start's
//
// Windows: one top-level window of class VantrelConfigStandIn with the property
// Vantrel.ConfigUI.MainWindow, and when asked for one a second with Vantrel.ConfigUI.HelpWindow. Both take
// the registered messages Vantrel.ConfigUI.Attach (wParam: the read end of a pipe, a handle of this
// process, holding "VNATTACH" and the 16-byte token), .ShowPage and .ShowHelp (wParam logged) and
// .ExitRequested; it posts the program's window Vantrel.ConfigUI.RequestAttach with its main window in
// wParam. Closing or destroying either window ends the program with code 0.
//
// The control channel's mapping (65,560 bytes, little-endian): u32 layout version 1, then the request
// region's offset and size (20, 32,770) and the response region's (32,790, 32,770). A region holds a u16
// message length (at most 32,768), then the message: its 28-byte header (u32 payload length, u16 type,
// u16 version, 16-byte token, u32 sequence) and its payload. The sequence, at region offset 26, is written
// last: it publishes the message, and 0 means none. A request is sent under the .Mutex (5 s at most;
// abandoned counts as taken): ResponseReady drained, the request region written, RequestReady set, and
// the response region read each time ResponseReady is set until its sequence is the request's.
#define _CRT_RAND_S  // rand_s; before the runtime library's first header
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "StandInFiles.h"

namespace {

using vn::standin::FromHex;
using vn::standin::Hex;
using vn::standin::OwnPath;
using vn::standin::ReadWholeFile;
using vn::standin::Utf8;
using vn::standin::Wide;
using vn::standin::WithExtension;

constexpr wchar_t kWindowClass[] = L"VantrelConfigStandIn";
constexpr wchar_t kProgramWindowClass[] = L"Vantrel";
constexpr wchar_t kMainProperty[] = L"Vantrel.ConfigUI.MainWindow";
constexpr wchar_t kHelpProperty[] = L"Vantrel.ConfigUI.HelpWindow";

constexpr std::uint32_t kLayoutVersion = 1;
constexpr std::uint32_t kRequestOffset = 20;
constexpr std::uint32_t kResponseOffset = 32790;
constexpr std::uint32_t kRegionSize = 32770;
constexpr std::size_t kMappingSize = 65560;
constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kMaxMessage = 32768;
constexpr std::size_t kMaxPayload = kMaxMessage - kHeaderSize;
// Region offsets: the u16 message length comes before the message.
constexpr std::size_t kPayloadLengthAt = 2;
constexpr std::size_t kTypeAt = 6;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kTokenAt = 10;
constexpr std::size_t kSequenceAt = 26;
constexpr std::size_t kPayloadAt = 30;
constexpr std::uint16_t kRequestVersion = 1;
constexpr std::uint16_t kHelloType = 1;

constexpr char kAttachMagic[] = "VNATTACH";
constexpr std::size_t kAttachMagicSize = 8;
constexpr std::size_t kAttachSize = 24;

constexpr DWORD kPollMs = 100;
constexpr DWORD kPatienceMs = 10000;
constexpr DWORD kMutexMs = 5000;
constexpr DWORD kFloodWatchMs = 200;
constexpr DWORD kFilePollMs = 50;
constexpr DWORD kFilePatienceMs = 60000;
constexpr int kTornReadRetries = 10;
constexpr UINT_PTR kFindTimer = 1;

using Token = std::array<std::uint8_t, 16>;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------------
// Text and bytes

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The lines of a file's text without their line breaks (nor a leading byte order mark).
std::vector<std::string_view> Lines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// What follows the first count words of the line and the blanks after them.
std::string_view Rest(std::string_view line, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t word = 0; word <= count; ++word) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (word == count) break;
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    return line.substr(at);
}

// The line's word at index (0 the first); empty past the last.
std::string_view Word(std::string_view line, std::size_t index) {
    const std::string_view rest = Rest(line, index);
    return rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size()));
}

// Decimal digits only, within the type's range.
template <class T = std::uint32_t>
std::optional<T> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return static_cast<T>(value);
}

// A payload in the log: its digits, or - when it is empty.
std::string PayloadText(std::span<const std::uint8_t> bytes) { return bytes.empty() ? "-" : Hex(bytes); }

// Hexadecimal digits with blanks between them allowed; "-" or nothing is no bytes.
std::optional<Bytes> PayloadFromHex(std::string_view text) {
    if (Trim(text) == "-") return Bytes{};
    return vn::standin::FromHex(text);
}

// Little-endian fields of size bytes.
void Put(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get(const std::uint8_t* at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | at[i];
    return value;
}

std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(Get(at, 2)); }

// ---------------------------------------------------------------------------------------------------
// Files and the log

std::wstring Beside(const std::wstring& exe, std::wstring_view name) {
    return exe.substr(0, exe.find_last_of(L"\\/") + 1) + std::wstring(name);
}

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteWholeFile(const std::wstring& path, std::string_view text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// One line per event, flushed as it happens. The window's thread and the script's thread both write.
class Log {
public:
    void Open(const std::wstring& path) {
        file_ = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    void Line(const std::string& text) {
        const std::string bytes = text + "\n";
        std::lock_guard lock(mutex_);
        if (file_ == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        ::WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::FlushFileBuffers(file_);
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::mutex mutex_;
};

// ---------------------------------------------------------------------------------------------------
// Steering

struct Steering {
    std::wstring channel = L"Vantrel.ConfigControl";
    std::wstring script;
    std::wstring log;
    bool hidden = false;
    bool helpWindow = false;
    bool requestAttach = true;
    bool exitOnRequest = true;
    bool exitAfterScript = false;
    DWORD replyTimeoutMs = 1000;
    std::optional<std::uint32_t> exitAtStart;
};

// yes or no; anything else leaves the default.
void ReadFlag(std::string_view value, bool& flag) {
    if (value == "yes" || value == "no") flag = value == "yes";
}

void ApplySteer(Steering& steering, std::string_view key, std::string_view value) {
    if (key == "channel") steering.channel = Wide(value);
    else if (key == "script") steering.script = Wide(value);
    else if (key == "log") steering.log = Wide(value);
    else if (key == "hidden") ReadFlag(value, steering.hidden);
    else if (key == "help_window") ReadFlag(value, steering.helpWindow);
    else if (key == "request_attach") ReadFlag(value, steering.requestAttach);
    else if (key == "exit_on_request") ReadFlag(value, steering.exitOnRequest);
    else if (key == "exit_after_script") ReadFlag(value, steering.exitAfterScript);
    else if (key == "reply_timeout_ms") steering.replyTimeoutMs = Number(value).value_or(steering.replyTimeoutMs);
    else if (key == "exit_at_start") steering.exitAtStart = Number(value);
}

Steering ReadSteering(const std::wstring& exe) {
    Steering steering;
    steering.script = WithExtension(exe, L".script");
    steering.log = WithExtension(exe, L".log");
    const std::string text = ReadWholeFile(WithExtension(exe, L".steer")).value_or("");
    for (std::string_view line : Lines(text)) {
        line = Trim(line);
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        ApplySteer(steering, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return steering;
}

// ---------------------------------------------------------------------------------------------------
// The session token

std::optional<Token> ParseToken(std::string_view text) {
    const auto bytes = FromHex(text);
    if (!bytes || bytes->size() != Token().size() || Trim(text).size() != 2 * Token().size()) return std::nullopt;
    Token token{};
    std::copy(bytes->begin(), bytes->end(), token.begin());
    return token;
}

Token RandomToken() {
    Token token{};
    for (std::size_t at = 0; at < token.size(); at += 4) {
        unsigned int value = 0;
        ::rand_s(&value);
        std::memcpy(token.data() + at, &value, 4);
    }
    return token;
}

// The attach token, which the window's thread replaces at every attach while the script's thread reads it.
class Session {
public:
    void Attach(const Token& token, std::optional<Token> stale) {
        std::lock_guard lock(mutex_);
        current_ = token;
        stale_ = stale;
    }
    Token Current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    std::optional<Token> Stale() const {
        std::lock_guard lock(mutex_);
        return stale_;
    }

private:
    mutable std::mutex mutex_;
    Token current_{};
    std::optional<Token> stale_;
};

// ---------------------------------------------------------------------------------------------------
// The control channel, client end

// The sequence field is not four-byte aligned (region offset 26), but on x86-64 a four-byte access that
// stays within one cache line, as it does at both regions' offsets, is still a single access.
std::uint32_t LoadSequence(const std::uint8_t* region) {
    return *reinterpret_cast<const volatile std::uint32_t*>(region + kSequenceAt);
}

void StoreSequence(std::uint8_t* region, std::uint32_t sequence) {
    *reinterpret_cast<volatile std::uint32_t*>(region + kSequenceAt) = sequence;
}

struct Reply {
    std::uint16_t messageLength = 0;
    std::uint32_t payloadLength = 0;
    std::uint16_t type = 0;
    std::uint16_t version = 0;
    std::uint32_t sequence = 0;
    Bytes payload;

    bool LengthsAgree() const {
        return messageLength >= kHeaderSize && messageLength <= kMaxMessage &&
               payloadLength == messageLength - kHeaderSize;
    }
};

class ControlChannel {
public:
    ControlChannel() = default;
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel() { Close(); }

    // The program may make the objects only after it has attached this one.
    bool Open(const std::wstring& base) {
        const ULONGLONG deadline = ::GetTickCount64() + kPatienceMs;
        while (!TryOpen(L"Local\\" + base)) {
            Close();
            if (::GetTickCount64() >= deadline) return false;
            ::Sleep(kPollMs);
        }
        return true;
    }

    bool LayoutAsExpected() const {
        return Get(view_, 4) == kLayoutVersion && requestOffset_ == kRequestOffset && requestSize_ == kRegionSize &&
               responseOffset_ == kResponseOffset && responseSize_ == kRegionSize;
    }

    // WAIT_ABANDONED hands the mutex over as well: whoever held it ended without letting go.
    bool Lock() {
        const DWORD result = ::WaitForSingleObject(mutex_, kMutexMs);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void Unlock() { ::ReleaseMutex(mutex_); }
    void SignalRequest() { ::SetEvent(requestReady_); }

    // With modify access only the event cannot be reset; a wait that does not wait clears it as well.
    void DrainResponses() {
        while (::WaitForSingleObject(responseReady_, 0) == WAIT_OBJECT_0) {
        }
    }

    // Each response signalled within ms, as read, until seen returns true; false when none did.
    template <class Seen>
    bool WatchResponses(DWORD ms, Seen&& seen) {
        const ULONGLONG deadline = ::GetTickCount64() + ms;
        for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
            if (::WaitForSingleObject(responseReady_, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) break;
            if (const std::optional<Reply> reply = ReadResponse(); reply && seen(*reply)) return true;
        }
        return false;
    }

    // The image is the region's bytes: length field, header and payload.
    void Publish(std::span<const std::uint8_t> image) {
        std::uint8_t* region = view_ + requestOffset_;
        StoreSequence(region, 0);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        std::memcpy(region, image.data(), kSequenceAt);
        std::memcpy(region + kPayloadAt, image.data() + kPayloadAt, image.size() - kPayloadAt);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        StoreSequence(region, Get(image.data() + kSequenceAt, 4));
    }

private:
    // The response region as it stands; nothing when it kept changing while it was read.
    std::optional<Reply> ReadResponse() const {
        const std::uint8_t* region = view_ + responseOffset_;
        for (int attempt = 0; attempt < kTornReadRetries; ++attempt) {
            const std::uint32_t before = LoadSequence(region);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const std::size_t length = std::min<std::size_t>(Get16(region), responseSize_ - kPayloadLengthAt);
            const Bytes image(region, region + kPayloadLengthAt + std::max(length, kHeaderSize));
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (LoadSequence(region) == before) return ParseReply(image, before);
            ::Sleep(1);
        }
        return std::nullopt;
    }

    static Reply ParseReply(const Bytes& image, std::uint32_t sequence) {
        Reply reply{Get16(image.data()), Get(image.data() + kPayloadLengthAt, 4), Get16(image.data() + kTypeAt),
                    Get16(image.data() + kVersionAt), sequence, {}};
        reply.payload.assign(image.begin() + kPayloadAt, image.end());
        return reply;
    }

    bool TryOpen(const std::wstring& prefix) {
        mapping_ = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, (prefix + L".Mmf").c_str());
        if (mapping_ == nullptr) return false;
        view_ = static_cast<std::uint8_t*>(::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize));
        requestReady_ = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".RequestReady").c_str());
        responseReady_ = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".ResponseReady").c_str());
        mutex_ = ::OpenMutexW(SYNCHRONIZE, FALSE, (prefix + L".Mutex").c_str());
        if (view_ == nullptr || requestReady_ == nullptr || responseReady_ == nullptr || mutex_ == nullptr)
            return false;
        requestOffset_ = Get(view_ + 4, 4);
        requestSize_ = Get(view_ + 8, 4);
        responseOffset_ = Get(view_ + 12, 4);
        responseSize_ = Get(view_ + 16, 4);
        return true;
    }

    void Close() {
        if (view_ != nullptr) ::UnmapViewOfFile(view_);
        for (HANDLE handle : {mapping_, requestReady_, responseReady_, mutex_})
            if (handle != nullptr) ::CloseHandle(handle);
        view_ = nullptr;
        mapping_ = requestReady_ = responseReady_ = mutex_ = nullptr;
    }

    HANDLE mapping_ = nullptr;
    HANDLE requestReady_ = nullptr;
    HANDLE responseReady_ = nullptr;
    HANDLE mutex_ = nullptr;
    std::uint8_t* view_ = nullptr;
    std::uint32_t requestOffset_ = 0;
    std::uint32_t requestSize_ = 0;
    std::uint32_t responseOffset_ = 0;
    std::uint32_t responseSize_ = 0;
};

// A request's region image. The lengths are the caller's, so that they can lie; the payload is cut to
// what the region holds.
Bytes RequestImage(std::uint32_t messageLength, std::uint32_t payloadLength, std::uint16_t type, const Token& token,
                   std::uint32_t sequence, std::span<const std::uint8_t> payload) {
    const std::size_t kept = std::min(payload.size(), kMaxPayload);
    Bytes image(kPayloadAt + kept);
    Put(image, 0, messageLength, 2);
    Put(image, kPayloadLengthAt, payloadLength, 4);
    Put(image, kTypeAt, type, 2);
    Put(image, kVersionAt, kRequestVersion, 2);
    std::copy(token.begin(), token.end(), image.begin() + kTokenAt);
    Put(image, kSequenceAt, sequence, 4);
    std::copy_n(payload.begin(), kept, image.begin() + kPayloadAt);
    return image;
}

// A u16 count of UTF-16 units, then the units.
Bytes StringField(std::u16string_view text) {
    Bytes field(2 + 2 * text.size());
    Put(field, 0, static_cast<std::uint32_t>(text.size()), 2);
    for (std::size_t i = 0; i < text.size(); ++i) Put(field, 2 + 2 * i, text[i], 2);
    return field;
}

// The nearest-rank percentile of sorted values; 0 for none.
std::uint64_t Percentile(const std::vector<std::uint64_t>& sorted, std::size_t percent) {
    if (sorted.empty()) return 0;
    return sorted[std::max<std::size_t>((sorted.size() * percent + 99) / 100, 1) - 1];
}

// ---------------------------------------------------------------------------------------------------
// The request script

class ScriptRunner {
public:
    ScriptRunner(const Steering& steering, Log& log, const Session& session, const std::wstring& exe,
                 std::timed_mutex& exchanging)
        : steering_(steering), log_(log), session_(session), exe_(exe), exchanging_(exchanging),
          timeoutMs_(steering.replyTimeoutMs) {}

    // Runs the script to its end or to the first reason it cannot go on.
    void Run() {
        const auto text = ReadWholeFile(steering_.script);
        if (!text) return log_.Line("no script");
        if (!channel_.Open(steering_.channel)) return log_.Line("channel missing");
        log_.Line("channel open");
        if (!channel_.LayoutAsExpected()) return log_.Line("layout bad");
        RunLines(*text, "");
        log_.Line("script done");
    }

private:
    // Each line of the text as a command; a bad one is logged with its number, after the prefix.
    void RunLines(std::string_view text, const std::string& where) {
        const std::vector<std::string_view> lines = Lines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = Trim(lines[i]);
            if (line.empty() || line.front() == '#') continue;
            if (!Command(line)) log_.Line("bad line " + where + std::to_string(i + 1));
        }
    }

    enum class TokenChoice { Real, Stale, Guess };
    enum class Outcome { Replied, Silent, Busy };

    // The action with the number, when the word is one.
    template <class T, class Action>
    static bool WithNumber(std::string_view word, Action&& action) {
        const std::optional<T> value = Number<T>(word);
        if (value) action(*value);
        return value.has_value();
    }

    // False for a line that is unknown or malformed.
    bool Command(std::string_view line) {
        const std::string_view verb = Word(line, 0);
        const std::optional<std::uint16_t> type = Number<std::uint16_t>(Word(line, 1));
        if (verb == "send" || verb == "seq0") {
            const std::optional<Bytes> payload = PayloadFromHex(Rest(line, 2));
            return type && payload && Send(*type, *payload, verb == "send");
        }
        if (verb == "hello") {
            const auto min = Number<std::uint16_t>(Word(line, 1));
            const auto max = Number<std::uint16_t>(Word(line, 2));
            if (!min || !max || !Rest(line, 3).empty()) return false;
            Bytes payload(4);
            Put(payload, 0, *min, 2);
            Put(payload, 2, *max, 2);
            return Send(kHelloType, payload, true);
        }
        if (verb == "str") {
            const std::wstring text = Wide(Rest(line, 2));
            return type && Send(*type, StringField(std::u16string(text.begin(), text.end())), true);
        }
        if (verb == "strx") {
            const auto count = Number<std::uint16_t>(Word(line, 2));
            const std::string_view unit = Word(line, 3);
            if (!type || !count || unit.size() != 1 || static_cast<unsigned char>(unit[0]) >= 0x80) return false;
            return Send(*type, StringField(std::u16string(*count, static_cast<char16_t>(unit[0]))), true);
        }
        if (verb == "raw") return Raw(line);
        if (verb == "download") return type && !Rest(line, 2).empty() && Download(*type, Rest(line, 2));
        if (verb == "upload") {
            const auto chunkType = Number<std::uint16_t>(Word(line, 2));
            return type && chunkType && !Rest(line, 3).empty() && Upload(*type, *chunkType, Rest(line, 3));
        }
        if (verb == "bench") return Bench(line);
        if (verb == "token") return ChooseToken(Word(line, 1));
        if (verb == "repeat") {
            if (last_.empty()) return false;
            Exchange(lastType_, last_);
            return true;
        }
        if (verb == "flood") return WithNumber<std::uint32_t>(Word(line, 1), [&](std::uint32_t n) { Flood(n); });
        if (verb == "hold_mutex") return WithNumber<DWORD>(Word(line, 1), [&](DWORD ms) { HoldMutex(ms); });
        if (verb == "wait") return WithNumber<DWORD>(Word(line, 1), [](DWORD ms) { ::Sleep(ms); });
        if (verb == "timeout") return WithNumber<DWORD>(Word(line, 1), [&](DWORD ms) { timeoutMs_ = ms; });
        if (verb == "wait_file") {
            if (Rest(line, 1).empty()) return false;
            WaitFile(Rest(line, 1));
            return true;
        }
        if (verb == "include") {
            // Commands the test writes once it knows what they must carry (an id from a reply).
            const std::string_view name = Rest(line, 1);
            if (name.empty() || ++includeDepth_ > kMaxIncludeDepth) return false;
            WaitFile(name);
            if (const auto included = ReadWholeFile(Beside(exe_, Wide(name)))) RunLines(*included, std::string(name) + ":");
            --includeDepth_;
            return true;
        }
        if (verb == "exit") {
            const std::string_view code = Word(line, 1);
            return WithNumber<UINT>(code.empty() ? "0" : code, [&](UINT value) {
                log_.Line("end");
                ::ExitProcess(value);
            });
        }
        if (verb != "mark") return false;
        log_.Line("mark " + std::string(Rest(line, 1)));
        return true;
    }

    Token CurrentToken() const {
        if (tokenChoice_ == TokenChoice::Stale) return stale_;
        if (tokenChoice_ == TokenChoice::Guess) return guess_;
        return session_.Current();
    }

    bool ChooseToken(std::string_view choice) {
        if (choice == "real") {
            tokenChoice_ = TokenChoice::Real;
        } else if (choice == "guess") {
            tokenChoice_ = TokenChoice::Guess;
            guess_ = RandomToken();
        } else if (choice == "stale") {
            tokenChoice_ = TokenChoice::Stale;
            const std::optional<Token> stale = session_.Stale();
            if (!stale) log_.Line("no stale token");
            stale_ = stale.value_or(Token{});
        } else {
            return false;
        }
        return true;
    }

    // A well-formed request: the lengths say what is there.
    Bytes WellFormed(std::uint16_t type, std::span<const std::uint8_t> payload, std::uint32_t sequence) const {
        return RequestImage(static_cast<std::uint32_t>(kHeaderSize + payload.size()),
                            static_cast<std::uint32_t>(payload.size()), type, CurrentToken(), sequence, payload);
    }

    // With a fresh sequence, or with 0 (never published); a payload too long for a message is refused.
    bool Send(std::uint16_t type, std::span<const std::uint8_t> payload, bool sequenced) {
        if (payload.size() > kMaxPayload) return false;
        Exchange(type, WellFormed(type, payload, sequenced ? nextSequence_++ : 0));
        return true;
    }

    // One request whose reply the caller reads; none when it was not answered.
    std::optional<Bytes> Quietly(std::uint16_t type, std::span<const std::uint8_t> payload) {
        Reply reply;
        if (RoundTrip(WellFormed(type, payload, nextSequence_++), reply) != Outcome::Replied || !reply.LengthsAgree())
            return std::nullopt;
        return std::move(reply.payload);
    }

    // A staged text, chunk by chunk from offset 0 until its total, into a file beside the executable:
    // 56 (status, offset, total, length, bytes) or 118 (the same with a 64-bit stamp after the status).
    bool Download(std::uint16_t type, std::string_view name) {
        const std::size_t head = type == 118 ? 21 : 13;
        const ULONGLONG started = ::GetTickCount64();
        std::string text;
        for (;;) {
            Bytes offset(4);
            Put(offset, 0, static_cast<std::uint32_t>(text.size()), 4);
            const std::optional<Bytes> chunk = Quietly(type, offset);
            if (!chunk || chunk->size() < head || (*chunk)[0] != 0) {
                log_.Line("download failed " + std::to_string(type) + " " +
                          (chunk && !chunk->empty() ? std::to_string((*chunk)[0]) : std::string("-")));
                return true;
            }
            const std::uint32_t total = Get(chunk->data() + head - 8, 4);
            const std::uint32_t length = Get(chunk->data() + head - 4, 4);
            if (chunk->size() != head + length) return false;
            text.append(reinterpret_cast<const char*>(chunk->data() + head), length);
            if (text.size() >= total || length == 0) break;
        }
        WriteWholeFile(Beside(exe_, Wide(name)), text);
        log_.Line("downloaded " + std::to_string(type) + " " + std::to_string(text.size()) + " in " +
                  std::to_string(::GetTickCount64() - started) + " ms");
        return true;
    }

    // A file beside the executable announced (58 or 120, its u32 size) and sent in chunks of 32,640 bytes
    // (60 or 122: u32 offset, u32 length, the bytes).
    bool Upload(std::uint16_t beginType, std::uint16_t chunkType, std::string_view name) {
        const std::optional<std::string> text = ReadWholeFile(Beside(exe_, Wide(name)));
        if (!text) return false;
        const ULONGLONG started = ::GetTickCount64();
        Bytes size(4);
        Put(size, 0, static_cast<std::uint32_t>(text->size()), 4);
        const std::optional<Bytes> begun = Quietly(beginType, size);
        if (!begun || begun->empty() || (*begun)[0] != 0) {
            log_.Line("upload failed " + std::to_string(beginType) + " " + (begun && !begun->empty() ? std::to_string((*begun)[0]) : "-"));
            return true;
        }
        constexpr std::size_t kChunk = 32640;
        for (std::size_t offset = 0; offset < text->size(); offset += kChunk) {
            const std::size_t length = std::min(kChunk, text->size() - offset);
            Bytes chunk(8 + length);
            Put(chunk, 0, static_cast<std::uint32_t>(offset), 4);
            Put(chunk, 4, static_cast<std::uint32_t>(length), 4);
            std::memcpy(chunk.data() + 8, text->data() + offset, length);
            const std::optional<Bytes> taken = Quietly(chunkType, chunk);
            if (!taken || taken->empty() || (*taken)[0] != 0) {
                log_.Line("upload failed " + std::to_string(chunkType) + " " + (taken && !taken->empty() ? std::to_string((*taken)[0]) : "-"));
                return true;
            }
        }
        log_.Line("uploaded " + std::to_string(beginType) + " " + std::to_string(text->size()) + " in " +
                  std::to_string(::GetTickCount64() - started) + " ms");
        return true;
    }

    bool Raw(std::string_view line) {
        const auto messageLength = Number<std::uint16_t>(Word(line, 1));
        const auto payloadLength = Number<std::uint32_t>(Word(line, 2));
        const auto type = Number<std::uint16_t>(Word(line, 3));
        const auto payload = PayloadFromHex(Rest(line, 4));
        if (!messageLength || !payloadLength || !type || !payload) return false;
        Exchange(*type, RequestImage(*messageLength, *payloadLength, *type, CurrentToken(), nextSequence_++, *payload));
        return true;
    }

    // One request and its reply, logged; it is kept for repeat.
    void Exchange(std::uint16_t type, Bytes image) {
        const std::lock_guard held(exchanging_);
        Reply reply;
        const Outcome outcome = RoundTrip(image, reply);
        if (outcome == Outcome::Busy) {
            log_.Line("no mutex " + std::to_string(type));
        } else if (outcome == Outcome::Silent) {
            log_.Line("noreply " + std::to_string(type));
        } else if (!reply.LengthsAgree()) {
            log_.Line("badreply " + std::to_string(type) + " " + std::to_string(reply.messageLength) + " " +
                      std::to_string(reply.payloadLength));
        } else {
            log_.Line("reply " + std::to_string(type) + " " + std::to_string(reply.type) + " " +
                      std::to_string(reply.version) + " " + PayloadText(reply.payload));
        }
        lastType_ = type;
        last_ = std::move(image);
    }

    // Only a reply with the request's sequence counts: one left over from an earlier request is waited
    // past, within the time-out. A request of sequence 0 was never published, so nothing answers it.
    Outcome RoundTrip(std::span<const std::uint8_t> image, Reply& reply) {
        if (!channel_.Lock()) return Outcome::Busy;
        channel_.DrainResponses();
        channel_.Publish(image);
        channel_.SignalRequest();
        const std::uint32_t sequence = Get(image.data() + kSequenceAt, 4);
        const bool replied = channel_.WatchResponses(timeoutMs_, [&](const Reply& seen) {
            if (sequence == 0 || seen.sequence != sequence) return false;
            reply = seen;
            return true;
        });
        channel_.Unlock();
        return replied ? Outcome::Replied : Outcome::Silent;
    }

    void Flood(std::uint32_t count) {
        channel_.DrainResponses();
        for (std::uint32_t i = 0; i < count; ++i) channel_.SignalRequest();
        channel_.WatchResponses(kFloodWatchMs, [&](const Reply& seen) {
            log_.Line("stray reply " + std::to_string(seen.sequence) + " " + std::to_string(seen.type) + " " +
                      std::to_string(seen.version) + " " + PayloadText(seen.payload));
            return false;
        });
        log_.Line("flooded " + std::to_string(count));
    }

    void HoldMutex(DWORD ms) {
        if (!channel_.Lock()) return log_.Line("no mutex hold");
        log_.Line("held mutex");
        ::Sleep(ms);
        channel_.Unlock();
    }

    void WaitFile(std::string_view name) {
        const std::wstring path = Beside(exe_, Wide(name));
        const ULONGLONG deadline = ::GetTickCount64() + kFilePatienceMs;
        while (!FileExists(path)) {
            if (::GetTickCount64() >= deadline) return log_.Line("no file " + std::string(name));
            ::Sleep(kFilePollMs);
        }
        log_.Line("file " + std::string(name));
    }

    bool Bench(std::string_view line) {
        const auto count = Number<std::uint32_t>(Word(line, 1));
        const auto type = Number<std::uint16_t>(Word(line, 2));
        const auto payload = PayloadFromHex(Rest(line, 3));
        if (!count || !type || !payload || payload->size() > kMaxPayload) return false;
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        std::vector<std::uint64_t> micros;
        for (std::uint32_t i = 0; i < *count; ++i) {
            last_ = WellFormed(*type, *payload, nextSequence_++);
            lastType_ = *type;
            Reply reply;
            LARGE_INTEGER start{};
            LARGE_INTEGER end{};
            ::QueryPerformanceCounter(&start);
            const Outcome outcome = RoundTrip(last_, reply);
            ::QueryPerformanceCounter(&end);
            if (outcome != Outcome::Replied) continue;
            micros.push_back(static_cast<std::uint64_t>(end.QuadPart - start.QuadPart) * 1000000u /
                             static_cast<std::uint64_t>(frequency.QuadPart));
        }
        std::sort(micros.begin(), micros.end());
        log_.Line("bench " + std::to_string(*type) + " n=" + std::to_string(*count) +
                  " answered=" + std::to_string(micros.size()) + " p50=" + std::to_string(Percentile(micros, 50)) +
                  " p99=" + std::to_string(Percentile(micros, 99)) +
                  " max=" + std::to_string(micros.empty() ? 0 : micros.back()));
        return true;
    }

    const Steering& steering_;
    Log& log_;
    const Session& session_;
    const std::wstring& exe_;
    std::timed_mutex& exchanging_;
    ControlChannel channel_;
    DWORD timeoutMs_;
    int includeDepth_ = 0;
    static constexpr int kMaxIncludeDepth = 4;
    std::uint32_t nextSequence_ = 1;
    TokenChoice tokenChoice_ = TokenChoice::Real;
    Token guess_{};
    Token stale_{};
    Bytes last_;
    std::uint16_t lastType_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// The windows

struct Messages {
    UINT attach = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.Attach");
    UINT showPage = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ShowPage");
    UINT showHelp = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ShowHelp");
    UINT exitRequested = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ExitRequested");
    UINT requestAttach = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.RequestAttach");
};

// What the window procedure works on. It lives in wmain's frame, which is never left: the program ends
// through ExitProcess, so the script's thread may go on using it to the end.
struct App {
    std::wstring exe;
    Steering steering;
    Log log;
    Session session;
    Messages messages;
    HWND main = nullptr;
    HWND help = nullptr;
    ULONGLONG findDeadline = 0;
    bool scriptStarted = false;
    // Held by the script's thread from a request until its outcome is logged.
    std::timed_mutex exchanging;
};

void RunScript(App& app) {
    ScriptRunner(app.steering, app.log, app.session, app.exe, app.exchanging).Run();
    if (!app.steering.exitAfterScript) return;
    app.log.Line("end");
    ::ExitProcess(0);
}

// The reason the attach message could not be read; nothing when all of it came.
std::optional<std::string> ReadAttachBytes(HANDLE pipe, std::array<std::uint8_t, kAttachSize>& bytes) {
    DWORD total = 0;
    while (total < kAttachSize) {
        DWORD read = 0;
        if (!::ReadFile(pipe, bytes.data() + total, static_cast<DWORD>(kAttachSize - total), &read, nullptr)) {
            const DWORD error = ::GetLastError();
            return error == ERROR_BROKEN_PIPE ? "short " + std::to_string(total) : "read " + std::to_string(error);
        }
        if (read == 0) return "short " + std::to_string(total);
        total += read;
    }
    return std::nullopt;
}

// The token file keeps the last attach's token, for a script to try after the next attach.
std::optional<Token> SwapTokenFile(const std::wstring& path, const Token& token) {
    const std::optional<std::string> text = ReadWholeFile(path);
    WriteWholeFile(path, Hex(token));
    return text ? ParseToken(*text) : std::nullopt;
}

// The program writes the whole attach message before it posts this, so the read does not wait.
void Attach(App& app, HANDLE pipe) {
    if (pipe == nullptr) return app.log.Line("attach bad no handle");
    std::array<std::uint8_t, kAttachSize> bytes{};
    const std::optional<std::string> failure = ReadAttachBytes(pipe, bytes);
    ::CloseHandle(pipe);
    if (failure) return app.log.Line("attach bad " + *failure);
    if (std::memcmp(bytes.data(), kAttachMagic, kAttachMagicSize) != 0) return app.log.Line("attach bad magic");
    Token token{};
    std::copy(bytes.begin() + kAttachMagicSize, bytes.end(), token.begin());
    app.session.Attach(token, SwapTokenFile(WithExtension(app.exe, L".token"), token));
    app.log.Line("attach ok");
    if (app.scriptStarted) return;
    app.scriptStarted = true;
    std::thread([&app] { RunScript(app); }).detach();
}

// The program may start this one before its own window exists, so it is looked for until it turns up.
void FindProgram(App& app) {
    if (HWND program = ::FindWindowW(kProgramWindowClass, nullptr)) {
        ::KillTimer(app.main, kFindTimer);
        ::PostMessageW(program, app.messages.requestAttach, reinterpret_cast<WPARAM>(app.main), 0);
        return app.log.Line("requested attach");
    }
    if (::GetTickCount64() < app.findDeadline) return;
    ::KillTimer(app.main, kFindTimer);
    app.log.Line("no program window");
}

void ExitRequested(App& app) {
    app.log.Line("exit requested");
    if (!app.steering.exitOnRequest) return;
    // Each WM_DESTROY posts the quit message that ends wmain's loop.
    if (app.help != nullptr) ::DestroyWindow(app.help);
    if (app.main != nullptr) ::DestroyWindow(app.main);
}

void LogShown(App& app, HWND window, const char* what, WPARAM wParam) {
    app.log.Line(std::string(what) + " " + std::to_string(wParam) + (window == app.help ? " help-window" : ""));
}

bool Is(UINT message, UINT registered) { return registered != 0 && message == registered; }

// True when the message was handled here.
bool Handle(App& app, HWND window, UINT message, WPARAM wParam) {
    if (Is(message, app.messages.attach)) {
        Attach(app, reinterpret_cast<HANDLE>(wParam));
    } else if (Is(message, app.messages.showPage)) {
        LogShown(app, window, "showpage", wParam);
    } else if (Is(message, app.messages.showHelp)) {
        LogShown(app, window, "showhelp", wParam);
    } else if (Is(message, app.messages.exitRequested)) {
        ExitRequested(app);
    } else if (message == WM_TIMER && wParam == kFindTimer) {
        FindProgram(app);
    } else if (message == WM_DESTROY) {
        (window == app.main ? app.main : app.help) = nullptr;
        ::PostQuitMessage(0);
    } else {
        return false;
    }
    return true;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kMainProperty);
        ::RemovePropW(window, kHelpProperty);
    }
    App* app = reinterpret_cast<App*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (app != nullptr && Handle(*app, window, message, wParam)) return 0;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
}

// The property is set before the window shows, so that whoever finds the window finds it marked.
HWND CreateMarkedWindow(App& app, HINSTANCE instance, const wchar_t* title, const wchar_t* property) {
    HWND window = ::CreateWindowExW(0, kWindowClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480,
                                    320, nullptr, nullptr, instance, &app);
    if (window == nullptr) return nullptr;
    ::SetPropW(window, property, reinterpret_cast<HANDLE>(1));
    if (!app.steering.hidden) ::ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// The command line after the program's name, which ends at its closing quote or at the first blank.
std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
    std::size_t at = 0;
    if (!commandLine.empty() && commandLine.front() == L'"')
        at = std::min(commandLine.find(L'"', 1), commandLine.size());
    while (at < commandLine.size() && commandLine[at] != L' ' && commandLine[at] != L'\t') ++at;
    while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t')) ++at;
    return commandLine.substr(at);
}

}  // namespace

int wmain(int, wchar_t**) {
    App app;
    app.exe = OwnPath();
    app.steering = ReadSteering(app.exe);
    app.log.Open(app.steering.log);
    const std::wstring_view arguments = ArgumentsOf(::GetCommandLineW());
    app.log.Line("start " + std::to_string(::GetCurrentProcessId()) +
                 (arguments.empty() ? std::string() : " " + Utf8(arguments)));
    if (app.steering.exitAtStart) ::ExitProcess(*app.steering.exitAtStart);

    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(instance);
    app.main = CreateMarkedWindow(app, instance, L"Vantrel configuration (stand-in)", kMainProperty);
    if (app.main == nullptr) {
        app.log.Line("no window " + std::to_string(::GetLastError()));
        ::ExitProcess(1);
    }
    if (app.steering.helpWindow || arguments.find(L"--help=") != std::wstring_view::npos)
        app.help = CreateMarkedWindow(app, instance, L"Vantrel help (stand-in)", kHelpProperty);
    if (app.steering.requestAttach) {
        app.findDeadline = ::GetTickCount64() + kPatienceMs;
        ::SetTimer(app.main, kFindTimer, kPollMs, nullptr);
        FindProgram(app);
    }

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // The program closes this window as it exits, often right after its last reply: the exchange in
    // flight is logged before the process ends, so that a case can see what the reply was.
    (void)app.exchanging.try_lock_for(std::chrono::seconds(5));
    app.log.Line("end");
    ::ExitProcess(0);
}
