/*
 * Opens, restarts and closes the shared memory and events of a plugin channel, and runs the two
 * threads that move messages between the rings and core_. Create builds the mapping, the events,
 * the view and the rings in that order and starts the threads last. Close and Reset stop the
 * threads before they touch anything else, because both loops use the rings and events without a
 * lock. A set mapping_ is the sign that the channel is open. Outgoing messages go from core_
 * through WriterLoop into the outgoing ring, incoming ones from the incoming ring through
 * ReaderLoop into core_.
 */
#include "Plugins/Win32/MmfPresentationChannel.h"

#include <optional>

#include "Base/Win32/OwnerOnlySecurity.h"
#include "Base/Win32/WideText.h"
#include "Plugins/Channel/PluginRing.h"

namespace vn::app {

std::u16string MmfPresentationChannel::MakeLocalObjectName(std::u16string_view suffix) const {
    return u"Local\\" + baseName_ + std::u16string(suffix);
}

bool MmfPresentationChannel::Create(std::u16string_view baseName) {
    if (safeMode_) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // An open channel reports success and keeps its first name, even when baseName differs.
    if (mapping_) return true;
    baseName_ = baseName;
    base::OwnerOnlySecurity security = base::CreateOwnerOnlySecurity();
    if (!security.descriptor) {
        ::SetLastError(security.error);
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.descriptor.Get(), FALSE};
    auto fail = [this] {
        ReleaseObjects();
        return false;
    };
    mapping_.Reset(base::CreateNewFileMapping(&attributes, kChannelMappingSize, base::AsWide(MakeLocalObjectName(u".Mmf"))));
    if (!mapping_) return fail();
    primaryReady_.Reset(base::CreateNewEvent(&attributes, base::AsWide(MakeLocalObjectName(u".PrimaryReady"))));
    if (!primaryReady_) return fail();
    secondaryReady_.Reset(base::CreateNewEvent(&attributes, base::AsWide(MakeLocalObjectName(u".SecondaryReady"))));
    if (!secondaryReady_) return fail();
    // Manual-reset, so it stays signaled until StartThreads clears it, and without a name because
    // only this process waits on it.
    stopEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_) return fail();
    view_ = ::MapViewOfFile(mapping_.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kChannelMappingSize);
    if (!view_) return fail();
    if (!LayOut()) return fail();
    StartThreads();
    return true;
}

bool MmfPresentationChannel::LayOut() {
    const std::optional<ChannelRings> rings =
        LayOutRings(std::span<std::uint8_t>(static_cast<std::uint8_t*>(view_), kChannelMappingSize));
    if (!rings) return false;
    rings_ = *rings;
    return true;
}

void MmfPresentationChannel::ReleaseObjects() {
    // Read first: the unmapping and closing below may change the last error that the caller of
    // Create looks at.
    const DWORD error = ::GetLastError();
    if (view_) ::UnmapViewOfFile(view_);
    view_ = nullptr;
    rings_ = {};
    stopEvent_.Reset();
    secondaryReady_.Reset();
    primaryReady_.Reset();
    mapping_.Reset();
    ::SetLastError(error);
}

void MmfPresentationChannel::Close() {
    if (!mapping_) return;
    StopThreads();
    ReleaseObjects();
    core_.Forget();
}

// Restarts the channel on the same names and handles. The ready events are cleared while no thread
// runs, so that a signal from the earlier run does not wake the new reader.
void MmfPresentationChannel::Reset() {
    if (!mapping_) return;
    StopThreads();
    core_.Forget();
    ::ResetEvent(primaryReady_.Get());
    ::ResetEvent(secondaryReady_.Get());
    (void)LayOut();
    StartThreads();
}

void MmfPresentationChannel::StartThreads() {
    ::ResetEvent(stopEvent_.Get());
    writer_ = std::jthread([this](std::stop_token stop) { WriterLoop(stop); });
    reader_ = std::jthread([this](std::stop_token stop) { ReaderLoop(stop); });
}

// The stop requests come before the wake-ups, so that a thread that wakes already sees its
// request. WakeWriter is for the writer waiting in core_, stopEvent_ for the reader.
void MmfPresentationChannel::StopThreads() {
    writer_.request_stop();
    reader_.request_stop();
    core_.WakeWriter();
    ::SetEvent(stopEvent_.Get());
    if (writer_.joinable()) writer_.join();
    if (reader_.joinable()) reader_.join();
}

void MmfPresentationChannel::WriterLoop(std::stop_token stop) {
    while (std::optional<std::vector<std::uint8_t>> message = core_.TakeOutgoing(stop)) {
        // A message that does not fit is dropped at once: a stalled plugin never holds up a sender.
        if (WriteRingRecord(rings_.outgoing, *message) == RingWriteOutcome::Written) ::SetEvent(primaryReady_.Get());
    }
}

void MmfPresentationChannel::ReaderLoop(std::stop_token stop) {
    const HANDLE waits[2] = {secondaryReady_.Get(), stopEvent_.Get()};
    while (!stop.stop_requested()) {
        // When both events are signaled the lower index is reported, so a stop can hide behind
        // secondaryReady_; hence the second look at the token.
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 || stop.stop_requested()) return;
        // An auto-reset event set twice before the wait releases it only once, so one wake-up may
        // stand for several messages and the ring is read until it is empty.
        while (!stop.stop_requested()) {
            std::optional<std::vector<std::uint8_t>> message = ReadRingMessage(rings_.incoming);
            if (!message) break;
            core_.OnMessage(*message);
        }
    }
}

}  // namespace vn::app
