// What a plugin sends in the middle of a call: results, output lines and call-back requests of any
// bytes, decoded alone and fed to a session while one of its calls waits on another thread. Nothing may
// crash or hang; every accepted payload keeps its limits and re-encodes to the bytes it came from; a
// value read off the wire and written again reads back the same; everything the session sends in
// return is one well-framed message of the kinds it may send.
//
// Input: byte 0 chooses a builtin call (even) or an engine run (odd); then records of a kind byte (low
// two bits: 0 CallResult, 1 CallText, 2 CallbackRequest, 3 a lone value; bit 7 replaces the first four
// payload bytes with the waiting call's id), a 2-byte little-endian length and that many bytes.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Base/Text/Utf.h"
#include "Plugins/Extension/ExtensionWire.h"
#include "Plugins/Extension/PluginExtensionSession.h"
#include "Plugins/Protocol/PluginProtocol.h"

namespace {

using namespace vn::app;
using namespace vn::app::extension;
using vn::scripting::TypeCode;
using Bytes = std::vector<std::uint8_t>;

void Check(bool holds) {
    if (!holds) std::abort();
}

// The value's encoding without the message header.
Bytes Encoded(const WireValue& value) {
    PluginMessageWriter writer(vn::presentation::PresentationMessageType::CallResult);
    Check(WriteWireValue(writer, value));
    Bytes message = writer.Finish();
    Check(message.size() >= kMessageHeaderSize);
    return Bytes(message.begin() + kMessageHeaderSize, message.end());
}

void CheckDecoders(std::span<const std::uint8_t> payload) {
    if (const auto result = DecodeCallResult(payload)) {
        if (result->ok) {
            Check(result->value.type != TypeCode::Any);
            Check(result->value.text.size() <= kMaxCallTextValueBytes);
            const Bytes value = Encoded(result->value);
            Check(value.size() + 5 == payload.size() && std::memcmp(value.data(), payload.data() + 5, value.size()) == 0);
        } else {
            Check(result->error.size() <= kMaxCallErrorBytes && payload.size() == 7 + result->error.size());
        }
    }
    if (const auto text = DecodeCallText(payload))
        Check(text->line.size() <= kMaxCallTextLineBytes && payload.size() == 6 + text->line.size());
    if (const auto request = DecodeCallbackRequest(payload))
        Check(request->script.size() <= kMaxCallbackScriptBytes && payload.size() == 10 + request->script.size());

    std::size_t offset = 0;
    if (const auto value = ReadWireValue(payload, offset)) {
        Check(offset <= payload.size());
        const Bytes again = Encoded(*value);
        Check(again.size() == offset && std::memcmp(again.data(), payload.data(), offset) == 0);
        std::size_t reread = 0;
        const auto back = ReadWireValue(again, reread);
        Check(back && reread == again.size() && Encoded(*back) == again);
        // Through a script value and back: equal, a Text once its ill-formed bytes became U+FFFD.
        const WireValue through = ToWireValue(FromWireValue(*value));
        Check(through.type == value->type);
        if (value->type == TypeCode::Text) {
            Check(through.text == vn::base::Utf16ToUtf8(vn::base::Utf8ToUtf16(value->text)));
            Check(ToWireValue(FromWireValue(through)).text == through.text);
        } else {
            Check(Encoded(through) == again);
        }
    } else {
        Check(offset == 0);
    }
}

struct Record {
    std::uint8_t kind = 0;
    Bytes payload;
};

std::vector<Record> Records(std::span<const std::uint8_t> rest) {
    std::vector<Record> records;
    while (rest.size() >= 3) {
        const std::uint8_t kind = rest[0];
        const std::size_t length = static_cast<std::size_t>(rest[1] | (rest[2] << 8));
        rest = rest.subspan(3);
        const std::size_t taken = length < rest.size() ? length : rest.size();
        records.push_back({kind, Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(taken))});
        rest = rest.subspan(taken);
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> input(data, size);
    const bool engineRun = (input[0] & 1) != 0;
    const std::vector<Record> records = Records(input.subspan(1));
    for (const Record& record : records) CheckDecoders(record.payload);

    PluginExtensionSession session;
    const std::uint32_t generation =
        session.InstallBuiltins("fz_", "fzengine", {{"fz_Any", 0, 1, {TypeCode::Any}, TypeCode::Any}});
    std::atomic<std::uint32_t> waitingId{0};
    const PluginExtensionSession::Sender sender = [&waitingId](Bytes message) {
        Check(HasValidFrame(message));
        const std::uint8_t kind = message[2];
        Check(kind == 0x3E || kind == 0x40 || kind == 0x41 || kind == 0x44);
        if (kind == 0x3E || kind == 0x41) waitingId = ReadU32(message, 4);
        return true;
    };
    const PluginExtensionSession::CallbackRunner runner = [](std::string script) {
        if (script.empty()) return CallbackOutcome{false, {}, std::string(2000, 'e')};
        return CallbackOutcome{true, vn::scripting::Value::Text(vn::base::Utf8ToUtf16(script)), {}};
    };
    std::thread call([&] {
        if (engineRun) {
            (void)session.RunEngineScript({}, "run", {}, std::chrono::milliseconds(0), 1, sender, runner,
                                          [](std::string line) { Check(line.size() <= kMaxCallTextLineBytes); });
        } else {
            (void)session.Invoke(generation, 0, {}, {}, std::chrono::milliseconds(0), 1, sender, runner);
        }
    });
    while (waitingId == 0) std::this_thread::yield();

    for (Record record : records) {
        if ((record.kind & 0x80) != 0 && record.payload.size() >= 4) {
            const std::uint32_t id = waitingId;
            for (int i = 0; i < 4; ++i) record.payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
        }
        switch (record.kind & 3) {
            case 0: session.OnCallResult(record.payload); break;
            case 1: session.OnCallText(record.payload); break;
            case 2: session.OnCallbackRequest(record.payload, sender); break;
            case 3: break;  // decoded above only
        }
    }
    session.Disconnect();  // ends the call whatever the records did
    call.join();
    Check(session.PendingCallCount() == 0);
    return 0;
}
