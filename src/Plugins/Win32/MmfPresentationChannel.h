#pragma once
// The duplex channel between the program and one plugin process: a named mapping with two rings and two
// named auto-reset events, all made new and owner-only; the program creates them, the plugin opens them
// by name. A writer thread moves queued messages into ring A, a reader thread drains ring B and hands
// each message to the platform-free core (handshake, gates, the supervisor's handler).
//
// Thread: senders on any thread; Create, Close and Reset from one thread at a time (the supervisor holds
// its list mutex), never from the handlers, which run on the reader thread.
#include <windows.h>

#include <string>
#include <thread>

#include "Base/Win32/UniqueHandle.h"
#include "Plugins/Channel/PluginChannelCore.h"
#include "Plugins/Channel/PluginRing.h"
#include "Plugins/Supervisor/PluginPlatform.h"

namespace vn::app {

class MmfPresentationChannel final : public IPluginChannel {
public:
    // In Safe Mode no channel opens.
    explicit MmfPresentationChannel(bool safeMode) : safeMode_(safeMode) {}
    MmfPresentationChannel(const MmfPresentationChannel&) = delete;
    MmfPresentationChannel& operator=(const MmfPresentationChannel&) = delete;
    ~MmfPresentationChannel() override { Close(); }

    void SetMessageHandler(ChannelMessageHandler handler) override { core_.SetMessageHandler(std::move(handler)); }
    void SetCapabilityChangeCallback(CapabilityChangeCallback callback) override {
        core_.SetCapabilityChangeCallback(std::move(callback));
    }
    // True at once when open; false with the Windows last error on failure (ERROR_ALREADY_EXISTS when
    // another process holds any of the names), leaving nothing behind.
    bool Create(std::u16string_view baseName) override;
    void Close() override;
    void Reset() override;
    void Send(std::uint32_t bit, std::vector<std::uint8_t> message) override { core_.Send(bit, std::move(message)); }
    bool SendIfSupported(std::uint32_t bit, std::vector<std::uint8_t> message) override {
        return core_.SendIfSupported(bit, std::move(message));
    }
    void SendRaw(std::vector<std::uint8_t> message) override { core_.SendRaw(std::move(message)); }
    std::uint16_t NegotiatedVersion() const override { return core_.NegotiatedVersion(); }
    std::uint32_t AcceptedCapabilities() const override { return core_.AcceptedCapabilities(); }

    std::u16string MakeLocalObjectName(std::u16string_view suffix) const;

private:
    void ReleaseObjects();
    bool LayOut();
    void StartThreads();
    void StopThreads();
    void WriterLoop(std::stop_token stop);
    void ReaderLoop(std::stop_token stop);

    const bool safeMode_;
    std::u16string baseName_;
    base::UniqueHandle mapping_;
    void* view_ = nullptr;
    base::UniqueHandle primaryReady_;
    base::UniqueHandle secondaryReady_;
    base::UniqueHandle stopEvent_;
    ChannelRings rings_{};
    PluginChannelCore core_;
    // Last: their loops reach every member above.
    std::jthread writer_;
    std::jthread reader_;
};

}  // namespace vn::app
