// The edit session driven by any sequence of its requests with any payloads, over a real folder holding
// a small config.toml and an autocorrect.txt protected with the password "a": opening, downloads,
// uploads, the autocorrect list's requests, the keep-alive and both ends. No buffer may grow past 8 MiB,
// an upload never past its announced size, every reply fits one message and carries its request's reply
// type, and after request 36 nothing of the session remains.
// Input: one byte for the negotiated version (0 to 3), then records of a byte choosing the request, a
// u16 payload length and the payload (cut short where the input ends).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "ConfigWindow/ClientModeRequests.h"
#include "ConfigWindow/EditSessionRequests.h"
#include "Storage/Protection/ProtectedFile.h"

namespace {

using namespace vn::app::control;

constexpr std::uint16_t kTypes[] = {30, 56, 58, 60, 118, 120, 122, 124, 32, 36, 38};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "edit_session: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// The folder, made once per process: the handlers only read these two files and write snapshots beside
// them, which each input's end deletes.
const std::u16string& ConfigPath() {
    static const std::u16string path = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vn-fuzz-edit-session-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "config.toml", std::ios::binary | std::ios::trunc)
            << "[general]\nahk_executable_path = 'C:\\AHK\\ahk.exe'\n[[global_events]]\nenabled = true\n";
        const std::u16string autocorrect = (folder / "autocorrect.txt").u16string();
        if (vn::config::WriteProtectedFile(autocorrect, "teh -> the\n", u"a") != vn::config::ProtectedWriteResult::Written)
            Fail("could not write autocorrect.txt");
        return (folder / "config.toml").u16string();
    }();
    return path;
}

class FuzzHost final : public IEditSessionHost {
public:
    std::uint64_t TickMilliseconds() override { return now_ += 7; }
    std::u16string NewBracedGuid() override {
        char text[64];
        std::snprintf(text, sizeof text, "{%08u-0000-0000-0000-000000000000}", ++guids_);
        return std::u16string(text, text + std::char_traits<char>::length(text));
    }
    void FlushSaveQueue() override {}
    ConfigPathPair ConfigPaths() override { return {ConfigPath(), ConfigPath()}; }
    bool SameFileSystemPath(std::u16string_view a, std::u16string_view b) override { return a == b; }
    vn::config::PasswordCache& Passwords() override { return cache_; }
    std::mutex& PasswordOperationMutex() override { return mutex_; }
    bool TrainingModeOn() override { return false; }
    void PostTrainingModeOff() override {}
    bool PluginPreviewRunning() override { return false; }
    void PostStopPluginPreview() override {}
    void ConfirmClose() override {}

private:
    std::uint64_t now_ = 1;
    unsigned guids_ = 0;
    vn::config::PasswordCache cache_{[this] { return now_; }};
    std::mutex mutex_;
};

void CheckTransfer(const TransferBuffers& transfer) {
    Check(transfer.downloadText.size() <= kMaxTransferBytes, "download above 8 MiB");
    Check(transfer.expectedSize <= kMaxTransferBytes, "announced upload above 8 MiB");
    Check(transfer.uploadText.size() <= transfer.expectedSize || !transfer.uploadActive, "upload past its size");
    Check(transfer.uploadText.size() <= kMaxTransferBytes, "upload above 8 MiB");
}

void CheckEnded(const ConfigEditSession& session) {
    Check(!session.open && !session.openForMainThread.load(), "session still open");
    Check(session.snapshotPath.empty() && session.configPath.empty() && session.password.Empty(), "session state left");
    for (const TransferBuffers* transfer : {&session.config, &session.protectedFile.transfer})
        Check(transfer->downloadText.empty() && transfer->uploadText.empty() && !transfer->downloadReady &&
                  !transfer->uploadActive && transfer->expectedSize == 0,
              "buffers left");
    Check(!session.protectedFile.open && session.protectedFile.cachedPassword.Empty(), "autocorrect list left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint16_t version = data[0] & 3;
    FuzzHost host;
    ChannelSession channel(host);
    std::size_t at = 1;
    while (at + 3 <= size) {
        const std::uint16_t type = kTypes[data[at] % std::size(kTypes)];
        const std::size_t length = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        const std::vector<std::uint8_t> payload(data + at + 3, data + at + 3 + length);  // a read past it is caught
        at += 3 + length;

        if (ChannelSession::TakesPreStep(type)) channel.PreStep(type);
        const ControlRequest request{payload, type, 1};
        std::vector<std::uint8_t> reply;
        std::uint16_t replyType = 0;
        const bool handled = HandleClientModeRequest(channel, request, reply, replyType) ||
                             HandleEditSessionRequest(channel, version, request, reply, replyType);
        Check(handled, "a session request not handled");
        Check(replyType == 0 || replyType == type + 1, "wrong reply type");
        Check(reply.size() <= kMaxPayloadSize, "reply longer than one message");
        CheckTransfer(channel.Session().config);
        CheckTransfer(channel.Session().protectedFile.transfer);
        if (type == 36 && replyType != 0) CheckEnded(channel.Session());
    }
    (void)channel.EndClientOwnedModes();  // deletes the snapshot
    CheckEnded(channel.Session());
    return 0;
}
