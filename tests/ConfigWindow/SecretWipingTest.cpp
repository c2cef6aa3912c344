// Freed memory and the control channel's secrets: while a case's requests run, every block handed back
// through the global deallocation functions is searched, just before it is freed, for a password and for
// a text that only a protected file held. A block that still holds one was released without being wiped.
//
// The global allocation functions are replaced for this whole test program; outside a watch they only
// allocate (zero-filled, see Allocate) and free. Linux only: a block's size comes from glibc's
// malloc_usable_size, which the sanitizers provide as well.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <execinfo.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigWindow/WireBytes.h"
#include "ConfigWindow/ControlDispatch.h"
#include "ConfigWindow/ControlRequestFraming.h"
#include "ConfigWindow/EditSessionTestSupport.h"
#include "ConfigWindow/PasswordTestSupport.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectedFileSet.h"
#include "Storage/SecurePasswordBuffer.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VN_WIPE_TEST_SYMBOLIZE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VN_WIPE_TEST_SYMBOLIZE 1
#endif
#endif
#if defined(VN_WIPE_TEST_SYMBOLIZE)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Longer than a short string's own buffer, so that every copy of it is a heap block. The second one is
// what request 44 changes to: a secret as well.
constexpr std::u16string_view kMarkerPassword = u"Vn-marker-password-0123456789-abcdefghij";
constexpr std::u16string_view kSecondPassword = u"Vn-rekeyed-password-0123456789-klmnopqrs";
static_assert(kMarkerPassword.size() == 40 && kSecondPassword.size() == 40);
constexpr std::string_view kTextMarker = "vn_decrypted_text_marker_5f1d";

// What is looked for: the UTF-16LE bytes of a password's first 20 units (every copy the program makes,
// the key derivation's byte form included, holds them), and the text marker as it stands in the text.
constexpr std::size_t kPasswordNeedleUnits = 20;

template <std::size_t Bytes>
constexpr std::array<unsigned char, Bytes> Utf16Needle(std::u16string_view password) {
    std::array<unsigned char, Bytes> bytes{};
    for (std::size_t i = 0; i < Bytes / 2; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(password[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(password[i] >> 8);
    }
    return bytes;
}

constexpr auto kMarkerPasswordNeedle = Utf16Needle<2 * kPasswordNeedleUnits>(kMarkerPassword);
constexpr auto kSecondPasswordNeedle = Utf16Needle<2 * kPasswordNeedleUnits>(kSecondPassword);

enum Marker : int { kMarkerPasswordFound, kSecondPasswordFound, kTextFound, kMarkerCount };

struct Needle {
    const unsigned char* bytes;
    std::size_t size;
};

const Needle kNeedles[kMarkerCount] = {
    {kMarkerPasswordNeedle.data(), kMarkerPasswordNeedle.size()},
    {kSecondPasswordNeedle.data(), kSecondPasswordNeedle.size()},
    {reinterpret_cast<const unsigned char*>(kTextMarker.data()), kTextMarker.size()},
};

constexpr int kFrames = 48;

// All constant-initialized: the allocation functions run before any dynamic initialization.
std::atomic<bool> gWatching{false};
std::atomic<int> gHits[kMarkerCount];
// Where each marker was first found: the frames of that free, for the report.
std::atomic<bool> gTraceTaken[kMarkerCount];
std::atomic<int> gTraceDepth[kMarkerCount];
void* gTrace[kMarkerCount][kFrames];

// A plain search: the library's own (and the sanitizers' interceptors of it) are kept out of the
// deallocation path.
bool Contains(const unsigned char* block, std::size_t size, const Needle& needle) noexcept {
    if (size < needle.size) return false;
    for (std::size_t at = 0; at + needle.size <= size; ++at) {
        if (block[at] != needle.bytes[0]) continue;
        std::size_t matched = 1;
        while (matched < needle.size && block[at + matched] == needle.bytes[matched]) ++matched;
        if (matched == needle.size) return true;
    }
    return false;
}

void Inspect(void* block) noexcept {
    if (!block || !gWatching.load(std::memory_order_acquire)) return;
    const auto* bytes = static_cast<const unsigned char*>(block);
    const std::size_t size = malloc_usable_size(block);
    for (int kind = 0; kind < kMarkerCount; ++kind) {
        if (!Contains(bytes, size, kNeedles[kind])) continue;
        gHits[kind].fetch_add(1);
        if (!gTraceTaken[kind].exchange(true)) gTraceDepth[kind].store(backtrace(gTrace[kind], kFrames));
    }
}

// Zero-filled over the whole usable size: a block starts without what an earlier owner of its memory
// left there (a fixture frees its secrets unwiped before the watch, and the memory comes back), so a
// marker found at its free was written during its own life.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    if (size == 0) size = 1;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        block = std::malloc(size);
    } else if (posix_memalign(&block, alignment, size) != 0) {
        block = nullptr;
    }
    if (block) std::memset(block, 0, malloc_usable_size(block));
    return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* block = Allocate(size, alignment)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return AllocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* block) noexcept {
    Inspect(block);
    std::free(block);
}

}  // namespace

// ---- The replaced allocation functions ----------------------------------------------------------------

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }

namespace vn::app::control {
namespace {

using namespace session_test;

// ---- The watch --------------------------------------------------------------------------------------

struct Findings {
    int markerPassword = 0;
    int secondPassword = 0;
    int text = 0;
    std::string where;  // the first free of each marker found, frame by frame
};

std::string DescribeTrace(int kind) {
    static const char* const kNames[kMarkerCount] = {"the marker password", "the second password", "the text marker"};
    std::string out = std::string("\nfirst block freed holding ") + kNames[kind] + ":\n";
    const int depth = gTraceDepth[kind].load();
#if defined(VN_WIPE_TEST_SYMBOLIZE)
    for (int i = 0; i < depth; ++i) {
        char line[512];
        // A return address: one byte back lands in the call itself.
        __sanitizer_symbolize_pc(static_cast<char*>(gTrace[kind][i]) - 1, "    %n %F %L", line, sizeof line);
        out += line;
        out += '\n';
    }
#else
    if (char** lines = backtrace_symbols(gTrace[kind], depth)) {
        for (int i = 0; i < depth; ++i) out += std::string("    ") + lines[i] + '\n';
        std::free(lines);
    }
#endif
    return out;
}

// Watches from construction to Stop (or destruction).
class Watch {
public:
    Watch() {
        void* warmUp[1];
        (void)backtrace(warmUp, 1);  // its first call loads the unwinder, which must not happen in a free
        for (int kind = 0; kind < kMarkerCount; ++kind) {
            gHits[kind].store(0);
            gTraceTaken[kind].store(false);
            gTraceDepth[kind].store(0);
        }
        gWatching.store(true, std::memory_order_release);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { gWatching.store(false, std::memory_order_release); }

    Findings Stop() {
        gWatching.store(false, std::memory_order_release);
        Findings found;
        found.markerPassword = gHits[kMarkerPasswordFound].load();
        found.secondPassword = gHits[kSecondPasswordFound].load();
        found.text = gHits[kTextFound].load();
        for (int kind = 0; kind < kMarkerCount; ++kind)
            if (gTraceTaken[kind].load()) found.where += DescribeTrace(kind);
        return found;
    }
};

void ExpectNothingFound(const Findings& found) {
    EXPECT_EQ(found.markerPassword, 0) << "blocks freed holding the marker password" << found.where;
    EXPECT_EQ(found.secondPassword, 0) << "blocks freed holding the second password" << found.where;
    EXPECT_EQ(found.text, 0) << "blocks freed holding the text marker" << found.where;
}

// Keeps the compiler from dropping a block's writes, or the block itself, as unobserved.
void Escape(const void* data) { asm volatile("" : : "g"(data) : "memory"); }

bool Holds(const Bytes& bytes, std::string_view text) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(text) != std::string_view::npos;
}

// ---- The requests -----------------------------------------------------------------------------------

// Built before the watch and kept until it ended: a payload holds the passwords, and the test's own
// blocks are not what the watch is about.
struct Request {
    std::uint16_t type = 0;
    Bytes payload;
};

struct Answer {
    std::uint16_t replyType = 0;
    Bytes reply;  // may hold a downloaded text: kept through the watch
};

using wire::Concat;

Bytes Password(std::u16string_view password) { return Text(password); }
const Bytes kEnd{0};  // request 36's payload

// The requests as the dispatcher hands them over (pre-step, version rule, handler), at version 2, with
// the watch on from the first request's start to the last one's end. The answers are allocated before.
Findings AskWatched(const ControlServices& services, const std::vector<Request>& requests, std::vector<Answer>& answers) {
    answers.assign(requests.size(), Answer{});
    for (Answer& answer : answers) answer.reply.reserve(64);
    ControlSessionState state;
    state.negotiatedVersion = 2;
    Watch watch;
    for (std::size_t i = 0; i < requests.size(); ++i)
        DispatchOneMessage({requests[i].payload, requests[i].type, 1}, state, services, answers[i].reply, answers[i].replyType);
    return watch.Stop();
}

void ExpectReplied(const std::vector<Request>& requests, const std::vector<Answer>& answers) {
    ASSERT_EQ(requests.size(), answers.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(answers[i].replyType, requests[i].type + 1) << "request " << requests[i].type << " got no reply";
}

std::uint32_t U32At(const Bytes& reply, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | reply.at(at + static_cast<std::size_t>(i));
    return value;
}

// ---- The files --------------------------------------------------------------------------------------

// The text marker stands in a comment, which only the whole texts the channel carries hold (the decrypted
// file, the upload). A setting's value would also be copied into the TOML library's parse tree and the
// settings printer's blocks: those hold the running configuration, which the program keeps in the clear
// for as long as it runs and does not count as the files' secret.
const std::string kConfigText = "# " + std::string(kTextMarker) + "\n[general]\ntheme = 'dark'\n";
const std::string kUploadedConfig = "# edited, " + std::string(kTextMarker) + "\n[general]\ntheme = 'light'\n";
const std::string kAutocorrectText = "teh\tthe\n" + std::string(kTextMarker) + "\tmarker\n";
const std::string kConsoleText = "# console\nselected_tab = 1\n# " + std::string(kTextMarker) + "\n";

TEST(SecretWiping, TheWatchFindsAnUnwipedSecretAndNotAWipedOne) {
    Watch watch;
    {
        auto* password = new std::u16string(kMarkerPassword);
        Escape(password->data());
        delete password;
    }
    {
        std::string text(kTextMarker);
        Escape(text.data());
    }
    {
        std::string wiped;
        wiped.reserve(64);
        wiped.append(kTextMarker).append(" and more");
        Escape(wiped.data());
        config::WipeBytes(wiped);
        Escape(wiped.data());
    }
    {
        auto* bytes = new unsigned char[kMarkerPasswordNeedle.size()];
        std::memcpy(bytes, kMarkerPasswordNeedle.data(), kMarkerPasswordNeedle.size());
        Escape(bytes);
        delete[] bytes;
    }
    const Findings found = watch.Stop();
    EXPECT_EQ(found.markerPassword, 2);
    EXPECT_EQ(found.secondPassword, 0);
    EXPECT_EQ(found.text, 1);
}

// ---- The edit session: open, download, commit, end ---------------------------------------------------

class SessionRig : public Rig {
public:
    FakeCommitHost commit;
    ControlServices Services() { return {nullptr, nullptr, &channel, nullptr, &commit}; }
};

Bytes UploadChunkOf(std::string_view text) {
    return Concat({U32(0), U32(static_cast<std::uint32_t>(text.size())), Bytes(text.begin(), text.end())});
}

TEST(SecretWiping, TheEditSessionFreesNoPasswordOrDecryptedText) {
    const struct {
        const char* name;
        bool protectedAutocorrect;  // with the marker text, else none
        std::vector<Request> requests;
        std::function<void(SessionRig&, const std::vector<Answer>&)> check;
    } kCases[] = {
        {"30 opens the protected config.toml, 56 downloads it, 36 ends the session", false,
         {{30, Password(kMarkerPassword)}, {56, U32(0)}, {36, kEnd}},
         [](SessionRig&, const std::vector<Answer>& answers) {
             const OpenReply open = ReadOpenReply(answers[0].reply);
             EXPECT_EQ(open.status, 0);
             EXPECT_EQ(open.flags & 1, 1) << "opened as protected";
             EXPECT_EQ(answers[1].reply.at(0), 0) << "the download was sent";
             EXPECT_GT(U32At(answers[1].reply, 5), 0u);
             EXPECT_EQ(U32At(answers[2].reply, 0), 0u) << "the session ended";
         }},
        {"118 downloads the protected autocorrect.txt", true,
         {{30, Password(kMarkerPassword)}, {56, U32(0)}, {118, U32(0)}, {36, kEnd}},
         [](SessionRig&, const std::vector<Answer>& answers) {
             EXPECT_EQ(ReadOpenReply(answers[0].reply).status, 0);
             EXPECT_EQ(answers[2].reply.at(0), 0) << "the download was sent";
             EXPECT_TRUE(Holds(answers[2].reply, kTextMarker)) << "the decrypted text went through the session";
             EXPECT_EQ(U32At(answers[3].reply, 0), 0u);
         }},
        {"36 ends the session before any download", true,
         {{30, Password(kMarkerPassword)}, {36, kEnd}},
         [](SessionRig&, const std::vector<Answer>& answers) {
             EXPECT_EQ(ReadOpenReply(answers[0].reply).status, 0);
             EXPECT_EQ(U32At(answers[1].reply, 0), 0u);
         }},
        {"34 commits an uploaded text with the password", true,
         {{30, Password(kMarkerPassword)},
          {56, U32(0)},
          {58, U32(static_cast<std::uint32_t>(kUploadedConfig.size()))},
          {60, UploadChunkOf(kUploadedConfig)},
          {34, Concat({{0x01}, Password(kMarkerPassword)})},
          {36, kEnd}},
         [](SessionRig& rig, const std::vector<Answer>& answers) {
             EXPECT_EQ(answers[2].reply, Bytes{0});
             EXPECT_EQ(answers[3].reply.at(0), 0);
             EXPECT_EQ(answers[4].reply.at(0), 0) << "committed";
             EXPECT_EQ(rig.commit.writes, 1);
             EXPECT_EQ(rig.commit.applyCalls, 1);
             EXPECT_EQ(U32At(answers[5].reply, 0), 0u);
             std::string text;
             EXPECT_EQ(config::ReadProtectedFile(rig.folder.Path("config.toml"), std::u16string(kMarkerPassword), text),
                       config::ProtectedReadResult::Decrypted);
             EXPECT_NE(text.find("light"), std::string::npos) << "the uploaded settings were written";
         }},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        SessionRig rig;
        rig.WriteProtected("config.toml", kConfigText, std::u16string(kMarkerPassword));
        if (row.protectedAutocorrect) rig.WriteProtected("autocorrect.txt", kAutocorrectText, std::u16string(kMarkerPassword));
        std::vector<Answer> answers;
        const Findings found = AskWatched(rig.Services(), row.requests, answers);
        ExpectNothingFound(found);
        ExpectReplied(row.requests, answers);
        if (answers.size() == row.requests.size()) row.check(rig, answers);
        EXPECT_FALSE(rig.Session().open);
    }
}

// ---- The password requests --------------------------------------------------------------------------

// The three files with the text marker in each, protected with the marker password where listed, and an
// edit session open with the password that opened it (none when config.toml is plain).
class PasswordRig {
public:
    struct Protection {
        bool config = false;
        bool console = false;
        bool autocorrect = false;
    };

    explicit PasswordRig(Protection protection) {
        const std::pair<const char*, const std::string*> files[] = {
            {"config.toml", &kConfigText}, {"console.toml", &kConsoleText}, {"autocorrect.txt", &kAutocorrectText}};
        const bool protect[] = {protection.config, protection.console, protection.autocorrect};
        for (std::size_t i = 0; i < 3; ++i) {
            folder.Write(files[i].first, *files[i].second);
            if (protect[i]) {
                EXPECT_TRUE(config::EncryptFileInPlace(folder.Path(files[i].first), kMarkerPassword)) << files[i].first;
            }
        }
        channel.Session().open = true;
        std::u16string password(protection.config ? kMarkerPassword : std::u16string_view());
        channel.Session().SetPassword(password);
    }

    ControlServices Services() { return {nullptr, nullptr, &channel, &host, nullptr}; }
    bool Protected(std::string_view name) const { return config::IsProtectedFile(folder.Path(name)); }
    bool AllProtected() const { return Protected("config.toml") && Protected("console.toml") && Protected("autocorrect.txt"); }
    bool NoneProtected() const { return !Protected("config.toml") && !Protected("console.toml") && !Protected("autocorrect.txt"); }
    bool SessionPasswordIs(std::u16string_view expected) {
        std::u16string password = channel.Session().password.Reveal();
        const bool same = password == expected;
        config::WipeText(password);
        return same;
    }

    ScratchFolder folder;
    password_test::FakeHost host{folder.Path("config.toml")};
    FakeEditSessionHost sessionHost{host.cache, host.mutex};
    ChannelSession channel{sessionHost};
};

// The channel itself: the request copied out of the shared region and the reply built for it, as the
// server thread handles the download of a protected autocorrect.txt (its text goes out as it is).
TEST(SecretWiping, TheChannelFreesNoRequestOrReplyItCarried) {
    SessionRig rig;
    rig.WriteProtected("config.toml", kConfigText, std::u16string(kMarkerPassword));
    rig.WriteProtected("autocorrect.txt", kAutocorrectText, std::u16string(kMarkerPassword));
    const SessionToken token{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    std::vector<std::uint8_t> request(kRegionSize);
    std::vector<std::uint8_t> response(kRegionSize);
    ControlSessionState state;
    state.negotiatedToken = token;  // this client's hello came already
    state.negotiatedVersion = 2;
    const ControlServices services = rig.Services();
    const ControlDispatcher dispatch = [&services](const ControlRequest& r, ControlSessionState& s, Bytes& reply,
                                                   std::uint16_t& replyType) { DispatchOneMessage(r, s, services, reply, replyType); };
    const auto attached = [&token] { return std::optional<SessionToken>(token); };
    std::uint32_t sequence = 0;
    // Writes the request as the client does; built before the watch, which then sees the server's work only.
    const auto publish = [&](std::uint16_t type, const Bytes& payload) {
        Bytes message;
        AppendControlHeader(message, {static_cast<std::uint32_t>(payload.size()), type, 2, token, ++sequence});
        message.insert(message.end(), payload.begin(), payload.end());
        request[0] = static_cast<std::uint8_t>(message.size());
        request[1] = static_cast<std::uint8_t>(message.size() >> 8);
        std::copy(message.begin(), message.end(), request.begin() + 2);
    };
    for (const auto& [type, payload] : std::vector<std::pair<std::uint16_t, Bytes>>{{30, Password(kMarkerPassword)}, {118, U32(0)}}) {
        publish(type, payload);
        Watch watch;
        EXPECT_EQ(HandleOneControlRequest(request, response, attached, state, dispatch), ControlRequestOutcome::Replied);
        ExpectNothingFound(watch.Stop());
    }
    EXPECT_NE(std::search(response.begin(), response.end(), kTextMarker.begin(), kTextMarker.end()), response.end())
        << "the decrypted text went out";
}

TEST(SecretWiping, ThePasswordRequestsFreeNoPasswordOrDecryptedText) {
    using Protection = PasswordRig::Protection;
    const struct {
        const char* name;
        Protection protection;
        Request request;
        std::function<void(PasswordRig&)> check;
    } kCases[] = {
        {"42 sets the marker password", {}, {42, Password(kMarkerPassword)},
         [](PasswordRig& rig) {
             EXPECT_TRUE(rig.AllProtected());
             EXPECT_TRUE(rig.SessionPasswordIs(kMarkerPassword));
         }},
        {"44 changes it to the second password", {true, true, true},
         {44, Concat({Password(kMarkerPassword), Password(kSecondPassword)})},
         [](PasswordRig& rig) {
             EXPECT_TRUE(rig.AllProtected());
             EXPECT_TRUE(config::PasswordOpensFile(rig.folder.Path("autocorrect.txt"), kSecondPassword));
             EXPECT_TRUE(rig.SessionPasswordIs(kSecondPassword));
         }},
        {"46 removes it", {true, true, true}, {46, Password(kMarkerPassword)},
         [](PasswordRig& rig) {
             EXPECT_TRUE(rig.NoneProtected());
             EXPECT_EQ(rig.folder.Read("autocorrect.txt"), kAutocorrectText);
             EXPECT_TRUE(rig.SessionPasswordIs(u""));
         }},
        {"48 protects a mixed set", {true, false, false}, {48, Concat({{0}, Password(kMarkerPassword)})},
         [](PasswordRig& rig) {
             EXPECT_TRUE(rig.AllProtected());
             EXPECT_TRUE(rig.SessionPasswordIs(kMarkerPassword));
         }},
        {"48 unprotects a mixed set", {false, true, true}, {48, Concat({{1}, Password(kMarkerPassword)})},
         [](PasswordRig& rig) {
             EXPECT_TRUE(rig.NoneProtected());
             EXPECT_EQ(rig.folder.Read("console.toml"), kConsoleText);
             EXPECT_TRUE(rig.SessionPasswordIs(u""));
         }},
    };
    const std::vector<Request> end{{36, kEnd}};
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        PasswordRig rig(row.protection);
        const std::vector<Request> requests{row.request};
        std::vector<Answer> answers;
        ExpectNothingFound(AskWatched(rig.Services(), requests, answers));
        ExpectReplied(requests, answers);
        if (answers.size() != 1) continue;
        EXPECT_EQ(answers[0].reply, U32(0)) << "done";
        row.check(rig);  // the session's password as the request left it, before the end drops it
        // Then the session ends: the password it took must go wiped too.
        ExpectNothingFound(AskWatched(rig.Services(), end, answers));
        ExpectReplied(end, answers);
        EXPECT_FALSE(rig.channel.Session().open);
    }
}

}  // namespace
}  // namespace vn::app::control

#else

// The allocator the watch replaces is glibc's: elsewhere (the Windows test program) there is nothing to
// watch with.
TEST(SecretWiping, NeedsLinux) { GTEST_SKIP() << "the freed-memory watch runs on Linux only"; }

#endif
