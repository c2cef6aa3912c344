// The edit session driven by any sequence of its requests with any payloads, over a real folder holding
// a small config.toml and an autocorrect.txt protected with the password "a": opening, downloads,
// uploads, commits, the autocorrect list's requests, the keep-alive and both ends. No buffer may grow past
// 8 MiB, an upload never past its announced size, every reply fits one message and carries its request's
// reply type, after request 36 nothing of the session remains, and a protected file is never written
// over in plain text (a commit writes config.toml in its protection, and moves a protected
// autocorrect.txt it cannot open aside first).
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
#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/EditSessionRequests.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/PasswordOperations.h"
#include "Storage/Protection/ProtectedFile.h"

namespace {

using namespace vn::app::control;

constexpr std::uint16_t kTypes[] = {30, 56, 58, 60, 118, 120, 122, 124, 32, 34, 36, 38};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "edit_session: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

std::filesystem::path Folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vn-fuzz-edit-session-" + std::to_string(::getpid()));
    return folder;
}

const std::u16string& ConfigPath() {
    static const std::u16string path = (Folder() / "config.toml").u16string();
    return path;
}

const std::u16string& AutocorrectPath() {
    static const std::u16string path = (Folder() / "autocorrect.txt").u16string();
    return path;
}

// The same two files for every input (a commit changes them): a plain config.toml and autocorrect.txt
// protected with "a"; nothing else.
void ResetFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / "config.toml", std::ios::binary | std::ios::trunc)
        << "[general]\nahk_executable_path = 'C:\\AHK\\ahk.exe'\n[[global_events]]\nenabled = true\n";
    if (vn::config::WriteProtectedFile(AutocorrectPath(), "teh -> the\n", u"a") != vn::config::ProtectedWriteResult::Written)
        Fail("could not write autocorrect.txt");
}

bool SomethingMovedAside() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored))
        if (entry.path().filename().string().find(".encrypted-") != std::string::npos) return true;
    return false;
}

// The program's side of a commit: it writes as the program does and refuses a plain write over a
// protected file.
class FuzzCommitHost final : public ICommitHost {
public:
    std::shared_ptr<const vn::config::Settings> RunningSettings() override { return running_; }
    void SupersedeQueuedSaves() override {}
    void QueueSaveOfRunningSettings() override {}
    bool WriteConfigFile(std::u16string_view path, const vn::config::Settings& settings, std::u16string_view password) override {
        if (password.empty() && vn::config::IsProtectedFile(path)) Fail("a plain write over a protected config.toml");
        if (!password.empty())
            return vn::config::SaveProtectedConfig(path, settings, password) == vn::config::ProtectedWriteResult::Written;
        return vn::config::WriteFileBytesAtomically(path, vn::config::SerializeConfig(settings));
    }
    bool HasAutocorrectList() override { return false; }
    bool ApplyOnMainThread(vn::config::Settings, const vn::config::ConfigLoadResult&, std::u16string,
                           std::shared_ptr<const vn::input::AutocorrectList>, std::u16string& ahkPathNow) override {
        ahkPathNow.clear();
        return true;
    }

private:
    std::shared_ptr<const vn::config::Settings> running_ = std::make_shared<vn::config::Settings>();
};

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
    ResetFolder();
    FuzzHost host;
    FuzzCommitHost commitHost;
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
        const bool autocorrectWasProtected = vn::config::IsProtectedFile(AutocorrectPath());
        bool handled = true;
        if (type == kCommitRequest) HandleCommit(channel, commitHost, request, reply, replyType);
        else handled = HandleClientModeRequest(channel, request, reply, replyType) ||
                       HandleEditSessionRequest(channel, version, request, reply, replyType);
        if (autocorrectWasProtected && vn::config::ProbeFileBytes(AutocorrectPath()).state == vn::config::FileProbeState::Exists &&
            !vn::config::IsProtectedFile(AutocorrectPath()))
            Check(SomethingMovedAside(), "a protected autocorrect.txt written over in plain text");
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
