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
//   .script  the requests, run in order on a thread of their own after the first attach; UTF-8, one
//            command a line, blank lines and lines starting with # skipped. Numbers are decimal; <hex> is
//            a payload in hexadecimal digits, spaces between them allowed, - or nothing for none. Every
//            request carries version 1, the token chosen last and, but for repeat and seq0, a fresh
//            sequence (1, 2, 3...). A payload over 32,740 bytes (what a message can hold) makes a bad line.
//            send <type> <hex>             one request
//            hello <min> <max>             type 1 with the two u16 versions
//            str <type> <text>             one string field (u16 count of UTF-16 units, the units) of the
//                                          rest of the line after the type and its spaces
//            strx <type> <count> <char>    one string field of count copies of the ASCII character
//            token guess|stale|real        the token of the requests from then on: 16 random bytes, the
//                                          stale token read at attach (zeros, logged, when there was none)
//                                          or the attach token at the time of each request (the default)
//            repeat                        the previous request again, byte for byte, sequence included
//            raw <msglen> <paylen> <type> <hex>   the message length and the header's payload length as
//                                          given, then as much of the payload as the region holds
//            seq0 <type> <hex>             a request whose sequence is 0 (never published)
//            flood <n>                     RequestReady set n times with nothing written, then 200 ms of
//                                          watching for replies
//            hold_mutex <ms>               the channel's mutex taken and held that long
//            wait <ms>                     a pause
//            wait_file <name>              a pause until a file of that name is beside the executable
//                                          (60 s at most), so that a test can step the script
//            timeout <ms>                  the reply time-out from then on
//            bench <count> <type> <hex>    the request count times, each round trip timed
//            exit <code>                   the program ends at once with code (0 without one)
//            mark <text>                   only logged, so that a test can find its place
//   .token   the last attach token as 32 hexadecimal digits; the one found there at an attach (from an
//            earlier attach, of this run or another) is the stale token.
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
//            end                           before every end but exit_at_start's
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
// last and published the message: 0 means none.
#define _CRT_RAND_S  // rand_s; before the runtime library's first header
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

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
// Region offsets: the length field comes before the message.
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
// Text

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The lines of a file's text, without their line breaks (and without a leading byte order mark).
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

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !IsBlank(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// What follows the first count words of the line and the blanks after them.
std::string_view Rest(std::string_view line, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t word = 0; word < count; ++word) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
    }
    while (at < line.size() && IsBlank(line[at])) ++at;
    return line.substr(at);
}

std::optional<std::uint32_t> Number(std::string_view text, std::uint32_t max = 0xFFFFFFFFu) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint16_t> Number16(std::string_view text) {
    const auto value = Number(text, 0xFFFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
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

// A payload in the log: its digits, or - when it is empty.
std::string PayloadText(std::span<const std::uint8_t> bytes) { return bytes.empty() ? "-" : Hex(bytes); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits with blanks between them allowed; "-" or nothing is no bytes.
std::optional<Bytes> FromHex(std::string_view text) {
    text = Trim(text);
    if (text == "-") return Bytes{};
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        if (IsBlank(c)) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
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

void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t GetU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// ---------------------------------------------------------------------------------------------------
// Files beside the executable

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

std::wstring Beside(const std::wstring& exe, std::wstring_view name) {
    const std::size_t slash = exe.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : exe.substr(0, slash + 1)) + std::wstring(name);
}

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    char block[4096];
    DWORD read = 0;
    while (::ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) text.append(block, read);
    ::CloseHandle(file);
    return text;
}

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
    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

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
    if (value == "yes") flag = true;
    if (value == "no") flag = false;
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
    const auto text = ReadWholeFile(WithExtension(exe, L".steer"));
    if (!text) return steering;
    for (std::string_view line : Lines(*text)) {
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
        return messageLength >= kHeaderSize && messageLength <= kMaxMessage && payloadLength == messageLength - kHeaderSize;
    }
};

enum class Outcome { Replied, Silent, Busy };

class ControlChannel {
public:
    ControlChannel() = default;
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel() { Close(); }

    // The program makes the objects when it starts serving, which may be after the attach.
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
        return GetU32(view_) == kLayoutVersion && requestOffset_ == kRequestOffset && requestSize_ == kRegionSize &&
               responseOffset_ == kResponseOffset && responseSize_ == kRegionSize;
    }

    // WAIT_ABANDONED hands the mutex over as well: a client before this one ended holding it.
    bool Lock() {
        const DWORD result = ::WaitForSingleObject(mutex_, kMutexMs);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    void Unlock() { ::ReleaseMutex(mutex_); }

    // With only modify access the event cannot be reset; waiting on it with no time-out clears it as well.
    void DrainResponses() {
        while (::WaitForSingleObject(responseReady_, 0) == WAIT_OBJECT_0) {
        }
    }
    void SignalRequest() { ::SetEvent(requestReady_); }
    bool WaitResponse(DWORD ms) { return ::WaitForSingleObject(responseReady_, ms) == WAIT_OBJECT_0; }

    // The image is the region's bytes: length field, header and payload.
    void Publish(std::span<const std::uint8_t> image) {
        std::uint8_t* region = view_ + requestOffset_;
        StoreSequence(region, 0);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        std::memcpy(region, image.data(), kSequenceAt);
        std::memcpy(region + kPayloadAt, image.data() + kPayloadAt, image.size() - kPayloadAt);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        StoreSequence(region, GetU32(image.data() + kSequenceAt));
    }

    // The response region as it stands; nothing when it was being written while it was read.
    std::optional<Reply> ReadResponse() const {
        const std::uint8_t* region = view_ + responseOffset_;
        for (int attempt = 0; attempt < kTornReadRetries; ++attempt) {
            const std::uint32_t before = LoadSequence(region);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            const std::uint16_t length = GetU16(region);
            const std::size_t copied = std::min<std::size_t>(length, responseSize_ - kPayloadLengthAt);
            Bytes image(region, region + kPayloadLengthAt + std::max(copied, kHeaderSize));
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (LoadSequence(region) == before) return ParseReply(image, before);
            ::Sleep(1);
        }
        return std::nullopt;
    }

private:
    bool TryOpen(const std::wstring& prefix) {
        mapping_ = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, (prefix + L".Mmf").c_str());
        if (mapping_ == nullptr) return false;
        view_ = static_cast<std::uint8_t*>(::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize));
        requestReady_ = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".RequestReady").c_str());
        responseReady_ = ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L".ResponseReady").c_str());
        mutex_ = ::OpenMutexW(SYNCHRONIZE, FALSE, (prefix + L".Mutex").c_str());
        if (view_ == nullptr || requestReady_ == nullptr || responseReady_ == nullptr || mutex_ == nullptr) return false;
        requestOffset_ = GetU32(view_ + 4);
        requestSize_ = GetU32(view_ + 8);
        responseOffset_ = GetU32(view_ + 12);
        responseSize_ = GetU32(view_ + 16);
        return true;
    }

    void Close() {
        if (view_ != nullptr) ::UnmapViewOfFile(view_);
        for (HANDLE handle : {mapping_, requestReady_, responseReady_, mutex_})
            if (handle != nullptr) ::CloseHandle(handle);
        view_ = nullptr;
        mapping_ = requestReady_ = responseReady_ = mutex_ = nullptr;
    }

    static Reply ParseReply(const Bytes& image, std::uint32_t sequence) {
        Reply reply;
        reply.messageLength = GetU16(image.data());
        reply.payloadLength = GetU32(image.data() + kPayloadLengthAt);
        reply.type = GetU16(image.data() + kTypeAt);
        reply.version = GetU16(image.data() + kVersionAt);
        reply.sequence = sequence;
        if (image.size() > kPayloadAt) reply.payload.assign(image.begin() + kPayloadAt, image.end());
        return reply;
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
Bytes RequestImage(std::uint16_t messageLength, std::uint32_t payloadLength, std::uint16_t type, const Token& token,
                   std::uint32_t sequence, std::span<const std::uint8_t> payload) {
    const std::size_t kept = std::min(payload.size(), kMaxPayload);
    Bytes image(kPayloadAt + kept);
    PutU16(image, 0, messageLength);
    PutU32(image, kPayloadLengthAt, payloadLength);
    PutU16(image, kTypeAt, type);
    PutU16(image, kVersionAt, kRequestVersion);
    std::copy(token.begin(), token.end(), image.begin() + kTokenAt);
    PutU32(image, kSequenceAt, sequence);
    std::copy(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(kept), image.begin() + kPayloadAt);
    return image;
}

Bytes StringField(std::u16string_view text) {
    Bytes field(2 + 2 * text.size());
    PutU16(field, 0, static_cast<std::uint16_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) PutU16(field, 2 + 2 * i, static_cast<std::uint16_t>(text[i]));
    return field;
}

// The nearest-rank percentile of sorted values; 0 for none.
std::uint64_t Percentile(const std::vector<std::uint64_t>& sorted, unsigned percent) {
    if (sorted.empty()) return 0;
    const std::size_t rank = (sorted.size() * percent + 99) / 100;
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// ---------------------------------------------------------------------------------------------------
// The request script

class ScriptRunner {
public:
    ScriptRunner(const Steering& steering, Log& log, const Session& session, std::wstring exe)
        : steering_(steering), log_(log), session_(session), exe_(std::move(exe)),
          timeoutMs_(steering.replyTimeoutMs) {}

    // Runs the script to its end or to the first reason it cannot go on.
    void Run() {
        const auto text = ReadWholeFile(steering_.script);
        if (!text) return log_.Line("no script");
        if (!channel_.Open(steering_.channel)) return log_.Line("channel missing");
        log_.Line("channel open");
        if (!channel_.LayoutAsExpected()) return log_.Line("layout bad");
        const std::vector<std::string_view> lines = Lines(*text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = Trim(lines[i]);
            if (line.empty() || line.front() == '#') continue;
            if (!Command(line)) log_.Line("bad line " + std::to_string(i + 1));
        }
        log_.Line("script done");
    }

private:
    enum class TokenChoice { Real, Stale, Guess };

    // False for a line that is unknown or malformed.
    bool Command(std::string_view line) {
        const std::vector<std::string_view> words = Words(line);
        const std::string_view verb = words[0];
        const auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string_view(); };
        if (verb == "send" || verb == "seq0") {
            const auto type = Number16(word(1));
            const auto payload = FromHex(Rest(line, 2));
            return type && payload && Send(*type, *payload, verb == "send");
        }
        if (verb == "hello") {
            const auto min = Number16(word(1));
            const auto max = Number16(word(2));
            if (!min || !max || words.size() != 3) return false;
            Bytes payload(4);
            PutU16(payload, 0, *min);
            PutU16(payload, 2, *max);
            return Send(kHelloType, payload, true);
        }
        if (verb == "str") {
            const auto type = Number16(word(1));
            const std::wstring text = Wide(Rest(line, 2));
            return type && Send(*type, StringField(std::u16string(text.begin(), text.end())), true);
        }
        if (verb == "strx") {
            const auto type = Number16(word(1));
            const auto count = Number16(word(2));
            const std::string_view unit = word(3);
            if (!type || !count || unit.size() != 1 || static_cast<unsigned char>(unit[0]) >= 0x80) return false;
            return Send(*type, StringField(std::u16string(*count, static_cast<char16_t>(unit[0]))), true);
        }
        if (verb == "token") return ChooseToken(word(1));
        if (verb == "repeat") {
            if (last_.empty()) return false;
            Exchange(lastType_, last_);
            return true;
        }
        if (verb == "raw") return Raw(words, line);
        if (verb == "flood") {
            const auto count = Number(word(1));
            if (!count) return false;
            Flood(*count);
            return true;
        }
        if (verb == "hold_mutex") {
            const auto ms = Number(word(1));
            if (!ms) return false;
            HoldMutex(*ms);
            return true;
        }
        if (verb == "wait") {
            const auto ms = Number(word(1));
            if (ms) ::Sleep(*ms);
            return ms.has_value();
        }
        if (verb == "wait_file") {
            const std::string_view name = Rest(line, 1);
            if (!name.empty()) WaitFile(name);
            return !name.empty();
        }
        if (verb == "timeout") {
            const auto ms = Number(word(1));
            if (ms) timeoutMs_ = *ms;
            return ms.has_value();
        }
        if (verb == "bench") return Bench(words, line);
        if (verb == "exit") {
            const auto code = words.size() > 1 ? Number(word(1)) : std::optional<std::uint32_t>(0);
            if (!code) return false;
            log_.Line("end");
            ::ExitProcess(*code);
        }
        if (verb == "mark") {
            log_.Line("mark " + std::string(Rest(line, 1)));
            return true;
        }
        return false;
    }

    Token CurrentToken() const {
        switch (tokenChoice_) {
        case TokenChoice::Stale:
            return stale_;
        case TokenChoice::Guess:
            return guess_;
        case TokenChoice::Real:
            break;
        }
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

    // A well-formed request, with a fresh sequence or (published) with none.
    bool Send(std::uint16_t type, std::span<const std::uint8_t> payload, bool sequenced) {
        if (payload.size() > kMaxPayload) return false;
        const std::uint32_t sequence = sequenced ? nextSequence_++ : 0;
        Exchange(type, RequestImage(static_cast<std::uint16_t>(kHeaderSize + payload.size()),
                                    static_cast<std::uint32_t>(payload.size()), type, CurrentToken(), sequence, payload));
        return true;
    }

    bool Raw(const std::vector<std::string_view>& words, std::string_view line) {
        if (words.size() < 4) return false;
        const auto messageLength = Number16(words[1]);
        const auto payloadLength = Number(words[2]);
        const auto type = Number16(words[3]);
        const auto payload = FromHex(Rest(line, 4));
        if (!messageLength || !payloadLength || !type || !payload) return false;
        Exchange(*type, RequestImage(*messageLength, *payloadLength, *type, CurrentToken(), nextSequence_++, *payload));
        return true;
    }

    // One request and its reply, logged.
    void Exchange(std::uint16_t type, Bytes image) {
        Reply reply;
        switch (RoundTrip(image, reply)) {
        case Outcome::Busy:
            log_.Line("no mutex " + std::to_string(type));
            break;
        case Outcome::Silent:
            log_.Line("noreply " + std::to_string(type));
            break;
        case Outcome::Replied:
            LogReply(type, reply);
            break;
        }
        lastType_ = type;
        last_ = std::move(image);
    }

    void LogReply(std::uint16_t type, const Reply& reply) {
        if (!reply.LengthsAgree()) {
            log_.Line("badreply " + std::to_string(type) + " " + std::to_string(reply.messageLength) + " " +
                      std::to_string(reply.payloadLength));
            return;
        }
        log_.Line("reply " + std::to_string(type) + " " + std::to_string(reply.type) + " " +
                  std::to_string(reply.version) + " " + PayloadText(reply.payload));
    }

    // A reply counts only with the request's sequence: one left over from an earlier request or published
    // by someone else is waited past, within the time-out.
    Outcome RoundTrip(std::span<const std::uint8_t> image, Reply& reply) {
        if (!channel_.Lock()) return Outcome::Busy;
        channel_.DrainResponses();
        channel_.Publish(image);
        channel_.SignalRequest();
        const std::uint32_t sequence = GetU32(image.data() + kSequenceAt);
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs_;
        Outcome outcome = Outcome::Silent;
        for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
            if (!channel_.WaitResponse(static_cast<DWORD>(deadline - now))) break;
            const std::optional<Reply> seen = channel_.ReadResponse();
            if (seen && sequence != 0 && seen->sequence == sequence) {
                reply = *seen;
                outcome = Outcome::Replied;
                break;
            }
        }
        channel_.Unlock();
        return outcome;
    }

    void Flood(std::uint32_t count) {
        channel_.DrainResponses();
        for (std::uint32_t i = 0; i < count; ++i) channel_.SignalRequest();
        const ULONGLONG deadline = ::GetTickCount64() + kFloodWatchMs;
        for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
            if (!channel_.WaitResponse(static_cast<DWORD>(deadline - now))) break;
            if (const std::optional<Reply> seen = channel_.ReadResponse()) {
                log_.Line("stray reply " + std::to_string(seen->sequence) + " " + std::to_string(seen->type) + " " +
                          std::to_string(seen->version) + " " + PayloadText(seen->payload));
            }
        }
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

    bool Bench(const std::vector<std::string_view>& words, std::string_view line) {
        if (words.size() < 3) return false;
        const auto count = Number(words[1]);
        const auto type = Number16(words[2]);
        const auto payload = FromHex(Rest(line, 3));
        if (!count || !type || !payload || payload->size() > kMaxPayload) return false;
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        std::vector<std::uint64_t> micros;
        for (std::uint32_t i = 0; i < *count; ++i) {
            last_ = RequestImage(static_cast<std::uint16_t>(kHeaderSize + payload->size()),
                                 static_cast<std::uint32_t>(payload->size()), *type, CurrentToken(), nextSequence_++,
                                 *payload);
            lastType_ = *type;
            Reply reply;
            LARGE_INTEGER start{};
            LARGE_INTEGER end{};
            ::QueryPerformanceCounter(&start);
            const Outcome outcome = RoundTrip(last_, reply);
            ::QueryPerformanceCounter(&end);
            if (outcome == Outcome::Replied) {
                micros.push_back(static_cast<std::uint64_t>(end.QuadPart - start.QuadPart) * 1000000u /
                                 static_cast<std::uint64_t>(frequency.QuadPart));
            }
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
    std::wstring exe_;
    ControlChannel channel_;
    DWORD timeoutMs_;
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
    UINT attach = 0;
    UINT showPage = 0;
    UINT showHelp = 0;
    UINT exitRequested = 0;
    UINT requestAttach = 0;
};

Messages RegisterMessages() {
    Messages ids;
    ids.attach = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.Attach");
    ids.showPage = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ShowPage");
    ids.showHelp = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ShowHelp");
    ids.exitRequested = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.ExitRequested");
    ids.requestAttach = ::RegisterWindowMessageW(L"Vantrel.ConfigUI.RequestAttach");
    return ids;
}

// What the window procedure works on; it lives in wmain's frame, which is never left.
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
};

void RunScript(App& app) {
    ScriptRunner(app.steering, app.log, app.session, app.exe).Run();
    if (app.steering.exitAfterScript) {
        app.log.Line("end");
        ::ExitProcess(0);
    }
}

// The reason the attach message could not be read; nothing when all 24 bytes came.
std::optional<std::string> ReadAttachBytes(HANDLE pipe, std::array<std::uint8_t, kAttachSize>& bytes) {
    DWORD total = 0;
    while (total < kAttachSize) {
        DWORD read = 0;
        if (!::ReadFile(pipe, bytes.data() + total, static_cast<DWORD>(kAttachSize - total), &read, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) return "short " + std::to_string(total);
            return "read " + std::to_string(error);
        }
        if (read == 0) return "short " + std::to_string(total);
        total += read;
    }
    return std::nullopt;
}

// The token file keeps the last attach's token, so that a script can try it on the next attach.
std::optional<Token> SwapTokenFile(const std::wstring& path, const Token& token) {
    std::optional<Token> stale;
    if (const auto text = ReadWholeFile(path)) stale = ParseToken(*text);
    WriteWholeFile(path, Hex(token));
    return stale;
}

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
    if (!app.scriptStarted) {
        app.scriptStarted = true;
        std::thread([&app] { RunScript(app); }).detach();
    }
}

// The program may start this one before its own window exists, so it is looked for until it turns up.
void FindProgram(App& app) {
    if (HWND program = ::FindWindowW(kProgramWindowClass, nullptr)) {
        ::KillTimer(app.main, kFindTimer);
        ::PostMessageW(program, app.messages.requestAttach, reinterpret_cast<WPARAM>(app.main), 0);
        return app.log.Line("requested attach");
    }
    if (::GetTickCount64() >= app.findDeadline) {
        ::KillTimer(app.main, kFindTimer);
        app.log.Line("no program window");
    }
}

void StartFindingProgram(App& app) {
    app.findDeadline = ::GetTickCount64() + kPatienceMs;
    ::SetTimer(app.main, kFindTimer, kPollMs, nullptr);
    FindProgram(app);
}

void ExitRequested(App& app) {
    app.log.Line("exit requested");
    if (!app.steering.exitOnRequest) return;
    // Each WM_DESTROY posts the quit message that ends the loop in wmain.
    if (app.help != nullptr) ::DestroyWindow(app.help);
    if (app.main != nullptr) ::DestroyWindow(app.main);
}

bool Is(UINT message, UINT registered) { return registered != 0 && message == registered; }

void LogShown(App& app, HWND window, const char* what, WPARAM wParam) {
    app.log.Line(std::string(what) + " " + std::to_string(wParam) + (window == app.help ? " help-window" : ""));
}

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
        if (window == app.main) app.main = nullptr;
        if (window == app.help) app.help = nullptr;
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
    }
    if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kMainProperty);
        ::RemovePropW(window, kHelpProperty);
    }
    App* app = reinterpret_cast<App*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (app != nullptr && Handle(*app, window, message, wParam)) return 0;
    return ::DefWindowProcW(window, message, wParam, lParam);
}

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
    if (!commandLine.empty() && commandLine.front() == L'"') {
        const std::size_t close = commandLine.find(L'"', 1);
        at = close == std::wstring_view::npos ? commandLine.size() : close + 1;
    }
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

    app.messages = RegisterMessages();
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
    app.main = CreateMarkedWindow(app, instance, L"Vantrel configuration (stand-in)", kMainProperty);
    if (app.main == nullptr) {
        app.log.Line("no window " + std::to_string(::GetLastError()));
        ::ExitProcess(1);
    }
    if (app.steering.helpWindow || arguments.find(L"--help=") != std::wstring_view::npos)
        app.help = CreateMarkedWindow(app, instance, L"Vantrel help (stand-in)", kHelpProperty);
    if (app.steering.requestAttach) StartFindingProgram(app);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    app.log.Line("end");
    ::ExitProcess(0);
}
