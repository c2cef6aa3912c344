#pragma once
// The server side of the configuration window's control channel: four named objects only this user may
// open ("Local\Vantrel.ConfigControl" + ".Mmf", ".RequestReady", ".ResponseReady", ".Mutex"), and one
// server thread that takes each request from the mapping, has the request table answer it, and writes
// the reply. The thread creates the objects itself, retrying with a growing pause while another process
// still holds their names, and forgets the client when the client's process ends.
//
// Thread: Start, Stop and the attach calls on the main thread; everything else on the server thread.
// The attach lock guards the client's token, process and id, which both sides touch.
#include <windows.h>

#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "Base/Win32/UniqueHandle.h"
#include "ConfigWindow/ConfigChannelHost.h"
#include "ConfigWindow/ControlRequestFraming.h"
#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/CommitRequest.h"
#include "ConfigWindow/DryRunRequests.h"
#include "ConfigWindow/PasswordRequestsHost.h"
#include "ConfigWindow/PluginRequestsHost.h"
#include "ConfigWindow/PresentationRequestsHost.h"

namespace vn::app {

class MmfConfigChannel {
public:
    static constexpr std::wstring_view kBaseName = L"Vantrel.ConfigControl";
    static constexpr std::size_t kMappingSize = 65560;
    static constexpr std::size_t kRequestOffset = 20;
    static constexpr std::size_t kResponseOffset = 32790;

    // Who answers what: the program the requests about it, the session host the edit session and the
    // client's modes, the dry run the trial runs. A request whose answerer is missing gets no reply.
    struct Hosts {
        control::IConfigChannelHost* program = nullptr;
        control::IEditSessionHost* session = nullptr;
        control::IDryRunRequests* dryRun = nullptr;
        control::IPasswordRequestsHost* passwords = nullptr;
        control::ICommitHost* commit = nullptr;
        control::IPluginRequestsHost* plugins = nullptr;
        control::IPresentationRequestsHost* presentation = nullptr;
    };
    // `baseName` names the objects (tests take a name of their own).
    explicit MmfConfigChannel(Hosts hosts, std::wstring baseName = std::wstring(kBaseName));
    ~MmfConfigChannel();
    MmfConfigChannel(const MmfConfigChannel&) = delete;
    MmfConfigChannel& operator=(const MmfConfigChannel&) = delete;

    // Starts the server thread unless it runs; without a stop event no thread starts. A thread that
    // cannot start is one System line, not an exception.
    void Start();
    // Stops the thread at once (also out of its back-off), joins it, lets a client that is reading its
    // last reply finish (two seconds at most), ends the client's modes and closes the objects.
    void Stop();
    bool Running() const noexcept { return server_.joinable(); }
    // True once the objects exist and requests are served.
    bool Serving() const noexcept;

    // The attach: the client's token, and its process (SYNCHRONIZE access at least), which the channel
    // now owns. A previous client's process handle is closed.
    void SetAttachedClient(const control::SessionToken& token, base::UniqueHandle process, DWORD processId);
    // The attached client's process id; 0 when none is attached.
    DWORD AttachedProcessId() const;
    bool IsAttached() const;
    // Forgets the client when it is still the one with that process id, and gives its process handle
    // back (empty when another client has attached since).
    base::UniqueHandle ForgetClient(DWORD processId);

    std::wstring ObjectName(std::wstring_view suffix) const { return L"Local\\" + baseName_ + std::wstring(suffix); }

    // The edit session, as the shell sees it (any thread); nothing without a session host.
    bool IsEditSessionOpen() const noexcept { return client_ && client_->IsOpenForMainThread(); }
    // The program was asked to exit while a session is open: it waits for the client.
    void SetExitPending() {
        if (client_) (void)client_->SetExitPending();
    }
    // The close handler takes its own request back (false when the session's end took it first).
    bool TakeExitPending() { return client_ && client_->TakeExitPending(); }
    void NoteOwnConfigWrite(std::uint64_t lastWriteTime) {
        if (client_) client_->NoteOwnConfigWrite(lastWriteTime);
    }
    void RememberFileStamp(std::u16string_view path) {
        if (client_) client_->RememberFileStamp(path);
    }

private:
    bool CreateObjects();
    void CloseObjects();
    void ServerLoop(std::stop_token stop);
    void HandleRequest();
    void AwaitLastReplyRead() noexcept;
    // What the client owned ends with it: its edit session, training, a plugin preview.
    void EndClientOwnedModes();
    // The last replies carried file texts: nothing of them stays in the shared pages.
    void ClearResponseRegion() noexcept;
    std::optional<control::SessionToken> AttachedToken();

    const Hosts hosts_;
    std::unique_ptr<control::ChannelSession> client_;  // with a session host
    const std::wstring baseName_;

    base::UniqueHandle mapping_;
    std::uint8_t* view_ = nullptr;
    base::UniqueHandle requestReady_;
    base::UniqueHandle responseReady_;
    base::UniqueHandle mutex_;
    base::UniqueHandle stopEvent_;
    std::atomic<bool> serving_{false};

    control::ControlSessionState session_;

    mutable std::mutex attachLock_;
    control::SessionToken token_{};
    bool tokenSet_ = false;
    base::UniqueHandle clientProcess_;
    DWORD clientProcessId_ = 0;

    std::jthread server_;  // last: it reaches everything above
};

}  // namespace vn::app
