// The edit session's largest transfers on the server thread: a whole 8 MiB text downloaded (request 56)
// and uploaded (58, then 60) in 32,640-byte chunks through the handlers, each request with its
// pre-step, as the dispatcher runs them (aim: under 20 ms for both ways).
//   - EditSessionDownload8MiB: 257 chunk replies copied out of the staged text.
//   - EditSessionUpload8MiB: the begin (which wipes the last upload and reserves the new one) and 257
//     chunks appended.
//   - EditSessionRoundTrip8MiB: both, the download staged again (untimed) before each round.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ConfigWindow/EditSessionRequests.h"

namespace {

using namespace vn::app::control;
using Bytes = std::vector<std::uint8_t>;

// Answers without touching the disk: the transfers never reach it.
class BenchHost final : public IEditSessionHost {
public:
    std::uint64_t TickMilliseconds() override { return ++now_; }
    std::u16string NewBracedGuid() override { return u"{00000000-0000-0000-0000-000000000000}"; }
    void FlushSaveQueue() override {}
    ConfigPathPair ConfigPaths() override { return {u"config.toml", u"config.toml"}; }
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
    vn::config::PasswordCache cache_{[this] { return now_; }};
    std::mutex mutex_;
};

void AppendU32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes U32(std::uint32_t value) {
    Bytes bytes;
    AppendU32(bytes, value);
    return bytes;
}

// An open session with an 8 MiB text staged for download, and the client's upload requests built once.
class Transfer {
public:
    Transfer() : text_(kMaxTransferBytes, 't'), channel_(host_) {
        channel_.Session().open = true;
        Stage();
        for (std::uint32_t offset = 0; offset < text_.size(); offset += kMaxChunkBytes) {
            const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxChunkBytes, text_.size() - offset));
            Bytes chunk = U32(offset);
            AppendU32(chunk, length);
            chunk.insert(chunk.end(), text_.begin() + offset, text_.begin() + offset + length);
            chunks_.push_back(std::move(chunk));
        }
    }

    void Stage() {
        TransferBuffers& config = channel_.Session().config;
        config.downloadText = text_;
        config.downloadReady = true;
        config.downloadFinished = false;
    }

    bool Download() {
        bool ok = true;
        for (std::uint32_t offset = 0; offset < text_.size(); offset += kMaxChunkBytes) ok = Ask(56, U32(offset)) && ok;
        return ok;
    }

    bool Upload() {
        bool ok = Ask(58, U32(static_cast<std::uint32_t>(text_.size())));
        for (const Bytes& chunk : chunks_) ok = Ask(60, chunk) && ok;
        return ok && channel_.Session().config.uploadText.size() == text_.size();
    }

private:
    // True when the reply's status byte is 0.
    bool Ask(std::uint16_t type, const Bytes& payload) {
        channel_.PreStep(type);
        std::uint16_t replyType = 0;
        (void)HandleEditSessionRequest(channel_, 2, {payload, type, 1}, reply_, replyType);
        benchmark::DoNotOptimize(reply_.data());
        return replyType == type + 1 && !reply_.empty() && reply_[0] == 0;
    }

    std::string text_;
    BenchHost host_;
    ChannelSession channel_;
    std::vector<Bytes> chunks_;
    Bytes reply_;
};

void BM_EditSessionDownload8MiB(benchmark::State& state) {
    Transfer transfer;
    for (auto _ : state)
        if (!transfer.Download()) state.SkipWithError("a chunk was refused");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMaxTransferBytes));
}
BENCHMARK(BM_EditSessionDownload8MiB)->Unit(benchmark::kMillisecond);

void BM_EditSessionUpload8MiB(benchmark::State& state) {
    Transfer transfer;
    for (auto _ : state)
        if (!transfer.Upload()) state.SkipWithError("a chunk was refused");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kMaxTransferBytes));
}
BENCHMARK(BM_EditSessionUpload8MiB)->Unit(benchmark::kMillisecond);

void BM_EditSessionRoundTrip8MiB(benchmark::State& state) {
    Transfer transfer;
    for (auto _ : state) {
        state.PauseTiming();
        transfer.Stage();  // the upload's pre-step released the finished download
        state.ResumeTiming();
        if (!transfer.Download() || !transfer.Upload()) state.SkipWithError("a chunk was refused");
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kMaxTransferBytes));
}
BENCHMARK(BM_EditSessionRoundTrip8MiB)->Unit(benchmark::kMillisecond);

}  // namespace
