// The settings exchange of any bytes: the input is read as a run of tagged values, as a kind 0x4C reply
// payload and as a request body from the configuration window. Nothing may crash or read past the end;
// a reader never moves once its ok flag is clear; every value read keeps its rules and is written back
// as the bytes it came from; an accepted reply hands on exactly its bytes after the sequence; every
// accepted request body encodes to one well-framed 0x4B message whose body is the input and which reads
// back as the same request.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "Plugins/Protocol/PluginProtocol.h"
#include "Plugins/SettingsExchange/PluginSettingsWire.h"

namespace {

using namespace vn::app;
using namespace vn::app::settings_exchange;
using Bytes = std::vector<std::uint8_t>;

void Check(bool holds) {
    if (!holds) std::abort();
}

constexpr std::uint32_t kSequence = 0x9E3779B9u;
constexpr std::size_t kBodyOffset = kMessageHeaderSize + 4;  // header, sequence

// The message for a request, checked for its frame, kind and sequence.
Bytes Built(const PluginSettingRequest& request) {
    const Bytes message = BuildSettingsRequest(request);
    Check(HasValidFrame(message) && message.size() > kBodyOffset);
    Check(message[2] == static_cast<std::uint8_t>(vn::presentation::PresentationMessageType::SettingsRequest));
    Check(ReadU32(message, kMessageHeaderSize) == request.sequence);
    return message;
}

void CheckTaggedValues(std::span<const std::uint8_t> input) {
    CheckedByteReader reader(input);
    while (reader.Ok() && !reader.AtEnd()) {
        const std::size_t start = reader.Position();
        TaggedSettingValue value;
        if (!ReadTaggedSetting(reader, value)) {
            const std::size_t stoppedAt = reader.Position();
            if (!reader.Ok()) {
                // A cleared flag freezes the reader: nothing more is read, everything is zero.
                Check(reader.U8() == 0 && reader.F64() == 0.0 && reader.Bytes(1).empty());
                Check(reader.Position() == stoppedAt && !reader.AtEnd());
            }
            return;
        }
        Check(reader.Ok() && reader.Position() > start && reader.Position() <= input.size());
        Check(value.tag <= kLastValueTag && value.text.size() <= kMaxValueTextBytes && !std::isnan(value.realValue));
        // The value as a SetValue request with a one-byte key: operation, key text, then the value's bytes.
        const Bytes message = Built({kSequence, SettingOperation::SetValue, "k", 0, value});
        const std::span<const std::uint8_t> written = std::span<const std::uint8_t>(message).subspan(kBodyOffset + 4);
        const std::span<const std::uint8_t> read = input.subspan(start, reader.Position() - start);
        Check(written.size() == read.size() && std::equal(written.begin(), written.end(), read.begin()));
    }
}

void CheckReply(std::span<const std::uint8_t> input) {
    const std::optional<DecodedSettingsReply> reply = DecodeSettingsReply(input);
    if (!reply) return;
    Check(input.size() >= 6 && reply->sequence == ReadU32(input, 0));
    Check(reply->afterSequence.size() == input.size() - 4 &&
          std::equal(reply->afterSequence.begin(), reply->afterSequence.end(), input.begin() + 4));
    const std::uint8_t operation = input[4];
    const std::uint8_t status = input[5];
    Check(operation >= 1 && operation <= 4 && status <= kMaxReplyStatus);
    if ((status != 0 && status != 4) || operation == 4) Check(input.size() == 6);
}

void CheckRequestBody(std::span<const std::uint8_t> input) {
    const std::optional<PluginSettingRequest> request = DecodePluginSettingRequest(input);
    if (!request) return;
    Check(request->sequence == 0);
    if (request->operation != SettingOperation::ListPages) Check(IsValidSettingKey(request->key));
    PluginSettingRequest numbered = *request;
    numbered.sequence = kSequence;
    const Bytes message = Built(numbered);
    const Bytes body(message.begin() + kBodyOffset, message.end());
    Check(body.size() == input.size() && std::equal(body.begin(), body.end(), input.begin()));
    const std::optional<PluginSettingRequest> again = DecodePluginSettingRequest(body);
    Check(again.has_value() && *again == *request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    CheckTaggedValues(input);
    CheckReply(input);
    CheckRequestBody(input);
    return 0;
}
