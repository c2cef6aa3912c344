/*
 * One request at a time passes through a shared mapping: the server thread creates the named
 * objects, sleeps until the request event, the stop event or the client's process handle is
 * signalled, has the request answered inside the mapped view and then signals the reply event. The
 * main thread swaps the attached client under attachLock_, and the server thread notices that by
 * the changed process id at the top of its loop. The view and the object handles have no lock, so
 * Stop joins the thread before it touches them.
 */
#include "ConfigWindow/Win32/MmfConfigChannel.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/OwnerOnlySecurity.h"
#include "ConfigWindow/ControlDispatch.h"

namespace vn::app {
namespace {

constexpr DWORD kFirstRetryMs = 100;
constexpr DWORD kLongestRetryMs = 2000;
// Bounds two delays: how late the loop notices a newly attached client, which signals no event,
// and how often it looks for an idle one.
constexpr DWORD kWaitMs = 2000;
// How long a stop waits for a client still reading its last reply.
constexpr DWORD kLastReplyReadMs = 2000;

// Low byte first, whatever the alignment: kResponseOffset, 32790 or 0x8016, is stored as 16 80 00
// 00.
void StoreU32(std::uint8_t* at, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

MmfConfigChannel::MmfConfigChannel(Hosts hosts, std::wstring baseName) : hosts_(hosts), baseName_(std::move(baseName)) {
    if (hosts_.session) {
        client_ = std::make_unique<control::ChannelSession>(*hosts_.session);
        client_->OnSessionEnded([this] { ClearResponseRegion(); });
    }
}

void MmfConfigChannel::EndClientOwnedModes() {
    if (client_) (void)client_->EndClientOwnedModes();
}

// Runs when a session ends, which can be before the objects exist or after they are closed; then
// there is no view to wipe.
void MmfConfigChannel::ClearResponseRegion() noexcept {
    if (!view_) return;
    std::uint8_t* response = view_ + kResponseOffset;
    StoreU32(response + 26, 0);  // unpublished first, then emptied
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memset(response, 0, control::kRegionSize);
}

MmfConfigChannel::~MmfConfigChannel() {
    // Stop leaves the attached client in place, so a later Start still knows it; its handle and
    // token are dropped here.
    Stop();
    std::lock_guard lock(attachLock_);
    clientProcess_.Reset();
    token_.fill(0);
}

void MmfConfigChannel::Start() {
    // A thread whose loop has returned is still joinable, so a new one starts only after Stop.
    if (server_.joinable()) return;
    // Manual reset: once set it stays set, so the thread sees it in the back-off wait as well as
    // in the main wait. The thread waits on it from the beginning, so it must exist first.
    stopEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) return;
    try {
        server_ = std::jthread([this](std::stop_token stop) { ServerLoop(stop); });
    } catch (const std::system_error&) {
        stopEvent_.Reset();
        base::PrintSystemLine(base::LoadLocalizedString(base::StringId::ControlChannelThreadNotStarted, 1024));
    }
}

void MmfConfigChannel::Stop() {
    if (!server_.joinable()) return;
    // The stop is requested before the event is set, so the thread that the event wakes already
    // finds it.
    server_.request_stop();
    ::SetEvent(stopEvent_.Get());
    server_.join();
    serving_.store(false);
    AwaitLastReplyRead();
    // Ending a session can clear the response region, so this comes after the client has had its
    // time to read the last reply.
    EndClientOwnedModes();
    CloseObjects();
    stopEvent_.Reset();
}

void MmfConfigChannel::AwaitLastReplyRead() noexcept {
    // The client holds the channel's mutex from its request until it has read the reply. A stop that
    // wiped the pages before it let go would hand it zeros: the reply to an exit confirmation, read
    // while the program closes, was lost that way. An abandoned mutex means the client has ended.
    if (!mutex_) return;
    // The mutex is released only when this wait took it; after a timeout the stop goes on without
    // it.
    const DWORD result = ::WaitForSingleObject(mutex_.Get(), kLastReplyReadMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ::ReleaseMutex(mutex_.Get());
}

bool MmfConfigChannel::Serving() const noexcept { return serving_.load(); }

void MmfConfigChannel::SetAttachedClient(const control::SessionToken& token, base::UniqueHandle process, DWORD processId) {
    // Token, handle and id change under one lock, so the server thread never pairs a new id with
    // the old handle.
    std::lock_guard lock(attachLock_);
    token_ = token;
    tokenSet_ = true;
    clientProcess_ = std::move(process);
    clientProcessId_ = processId;
}

DWORD MmfConfigChannel::AttachedProcessId() const {
    std::lock_guard lock(attachLock_);
    return clientProcessId_;
}

bool MmfConfigChannel::IsAttached() const {
    std::lock_guard lock(attachLock_);
    return tokenSet_;
}

base::UniqueHandle MmfConfigChannel::ForgetClient(DWORD processId) {
    std::lock_guard lock(attachLock_);
    // Id 0 is refused because it would match the state with no client. With client 4120 attached,
    // a call with 3000 changes nothing and returns an empty handle.
    if (processId == 0 || clientProcessId_ != processId) return base::UniqueHandle();
    clientProcessId_ = 0;
    tokenSet_ = false;
    token_.fill(0);
    return std::move(clientProcess_);
}

// Returns a copy, so the lock is not held while the request is handled.
std::optional<control::SessionToken> MmfConfigChannel::AttachedToken() {
    std::lock_guard lock(attachLock_);
    if (!tokenSet_) return std::nullopt;
    return token_;
}

bool MmfConfigChannel::CreateObjects() {
    base::OwnerOnlySecurity security = base::CreateOwnerOnlySecurity();
    if (!security.descriptor) return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.descriptor.Get(), FALSE};
    // Each object is created only when the one before it exists, so the mutex alone tells below
    // whether all four succeeded. A failure closes them all, and the next try begins from nothing.
    mapping_.Reset(base::CreateNewFileMapping(&attributes, kMappingSize, ObjectName(L".Mmf").c_str()));
    if (mapping_) requestReady_.Reset(base::CreateNewEvent(&attributes, ObjectName(L".RequestReady").c_str()));
    if (requestReady_) responseReady_.Reset(base::CreateNewEvent(&attributes, ObjectName(L".ResponseReady").c_str()));
    if (responseReady_) {
        mutex_.Reset(::CreateMutexW(&attributes, FALSE, ObjectName(L".Mutex").c_str()));
        // Someone else's mutex of that name is never shared.
        if (mutex_ && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            mutex_.Reset();
            ::SetLastError(ERROR_ALREADY_EXISTS);
        }
    }
    if (!mutex_) {
        CloseObjects();
        return false;
    }
    view_ = static_cast<std::uint8_t*>(::MapViewOfFile(mapping_.Get(), FILE_MAP_ALL_ACCESS, 0, 0, kMappingSize));
    if (!view_) {
        CloseObjects();
        return false;
    }
    std::memset(view_, 0, kMappingSize);
    // Five values fill the 20 bytes before kRequestOffset: a 1, then offset and size of the
    // request region, then offset and size of the response region.
    StoreU32(view_ + 0, 1);
    StoreU32(view_ + 4, kRequestOffset);
    StoreU32(view_ + 8, control::kRegionSize);
    StoreU32(view_ + 12, kResponseOffset);
    StoreU32(view_ + 16, control::kRegionSize);
    // Set last, so Serving is true only when the view and its header are complete.
    serving_.store(true);
    return true;
}

// Also clears up after a half-finished CreateObjects, so any of the members may be empty here.
void MmfConfigChannel::CloseObjects() {
    serving_.store(false);
    if (view_) {
        // Nothing of the last request or reply stays in the pages.
        std::memset(view_, 0, kMappingSize);
        ::UnmapViewOfFile(view_);
        view_ = nullptr;
    }
    mapping_.Reset();
    requestReady_.Reset();
    responseReady_.Reset();
    mutex_.Reset();
}

void MmfConfigChannel::ServerLoop(std::stop_token stop) {
    DWORD delay = kFirstRetryMs;
    while (!CreateObjects()) {
        // Another process may still hold the names: try again after a pause that grows to 2 s.
        if (::WaitForSingleObject(stopEvent_.Get(), delay) != WAIT_TIMEOUT || stop.stop_requested()) return;
        // The pauses are 100, 200, 400, 800, 1600 and then 2000 ms, where the doubled 3200 is
        // capped.
        delay = std::min(delay * 2, kLongestRetryMs);
    }
    base::UniqueHandle client;  // a copy of the client's process handle, waited on
    DWORD rememberedId = 0;
    for (;;) {
        if (stop.stop_requested()) break;
        {
            std::lock_guard lock(attachLock_);
            // The id is remembered even when the duplication fails; the loop then waits without a
            // process handle instead of trying again each round.
            if (clientProcessId_ != rememberedId) {
                client.Reset();
                rememberedId = clientProcessId_;
                // The wait needs a handle of its own: the main thread may close or give away
                // clientProcess_ while this thread sleeps on it.
                HANDLE copy = nullptr;
                if (clientProcess_ && ::DuplicateHandle(::GetCurrentProcess(), clientProcess_.Get(), ::GetCurrentProcess(), &copy,
                                                        SYNCHRONIZE, FALSE, 0))
                    client.Reset(copy);
            }
        }
        HANDLE waits[3] = {requestReady_.Get(), stopEvent_.Get(), client.Get()};
        const DWORD count = client ? 3 : 2;
        // The lowest signalled index is reported, so a request that is already waiting is served
        // before the end of its client's process is handled.
        const DWORD result = ::WaitForMultipleObjects(count, waits, FALSE, kWaitMs);
        // Checked before the result, because a request signalled together with the stop would be
        // reported first.
        if (stop.stop_requested()) break;
        if (count == 3 && result == WAIT_OBJECT_0 + 2) {
            // The configuration window's process ended: what it owned ends, and it is forgotten.
            EndClientOwnedModes();
            client.Reset();
            std::lock_guard lock(attachLock_);
            // Another client may have attached since the wait returned; it is kept, and the
            // remembered id of 0 makes the next round take up its handle.
            if (clientProcessId_ == rememberedId) {
                clientProcess_.Reset();
                clientProcessId_ = 0;
                tokenSet_ = false;
                token_.fill(0);
            }
            rememberedId = 0;
            continue;
        }
        // Only the modes end here; token and process stay, so the client remains attached.
        if (result == WAIT_TIMEOUT) {
            // A client that went silent for more than ten seconds gives its session up.
            if (client_ && client_->IdleExpired()) EndClientOwnedModes();
            continue;
        }
        // What is left is the stop event or a failed wait, and both end the loop.
        if (result != WAIT_OBJECT_0) break;
        HandleRequest();
    }
}

void MmfConfigChannel::HandleRequest() {
    const std::span<std::uint8_t> request(view_ + kRequestOffset, control::kRegionSize);
    const std::span<std::uint8_t> response(view_ + kResponseOffset, control::kRegionSize);
    const control::ControlRequestOutcome outcome = control::HandleOneControlRequest(
        request, response, [this] { return AttachedToken(); }, session_,
        [this](const control::ControlRequest& r, control::ControlSessionState& session, std::vector<std::uint8_t>& reply,
               std::uint16_t& replyType) { control::DispatchOneMessage(r, session, {hosts_.program, hosts_.dryRun, client_.get(), hosts_.passwords, hosts_.commit,
                                                       hosts_.plugins, hosts_.presentation, server_.get_stop_token()}, reply,
                                                      replyType); });
    // The client is woken only for a written reply; any other outcome leaves the event alone.
    if (outcome == control::ControlRequestOutcome::Replied) ::SetEvent(responseReady_.Get());
}

}  // namespace vn::app
