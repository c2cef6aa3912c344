// Arbitrary recorded input events, written as steps: the document, when there is one, must compile
// again without a problem, pass the verifier, be marked as the macro recorder's, and hand every window
// name to its call as a literal text (never as the value of a local).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Scripting/RecordedInputEvent.h"
#include "Scripting/BytecodeVerifier.h"
#include "Scripting/Steps/RecordingStepsWriter.h"
#include "Scripting/Steps/StepsCompiler.h"

namespace {

using namespace vn::scripting;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return position_ >= size_; }
    std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() << 8 | Byte()); }
    std::uint32_t Long() { return static_cast<std::uint32_t>(Word()) << 16 | Word(); }
    // Up to 7 arbitrary UTF-16 units, lone surrogates included; "$" is likely at the start.
    std::u16string Name() {
        const std::uint8_t shape = Byte();
        std::u16string name;
        if (shape & 0x80) name += u'$';
        for (int i = 0; i < (shape & 7); ++i) name += static_cast<char16_t>(shape & 0x40 ? Word() : Byte());
        return name;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

[[noreturn]] void Fail(const char* what, const std::string& document, const std::vector<std::string>& messages) {
    std::fprintf(stderr, "recording_steps: %s\n--- document ---\n%s\n---\n", what, document.c_str());
    for (const std::string& message : messages) std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    std::vector<vn::input::RecordedInputEvent> events;
    // Times are counted unsigned and wrap, so the extreme and out-of-order times the writer must survive
    // stay reachable without the target's own arithmetic overflowing.
    const std::uint64_t high = reader.Long();
    std::uint64_t time = high << 32 | reader.Long();
    while (!reader.Empty() && events.size() < 200) {
        vn::input::RecordedInputEvent event;
        const std::uint8_t step = reader.Byte();
        time += step & 0x80 ? std::uint64_t{reader.Long()} * 1000 : std::uint64_t{step} * 1'000'000;
        event.time = static_cast<std::int64_t>(time);
        event.kind = reader.Byte() % 8;
        event.button = reader.Byte();
        event.x = static_cast<std::int32_t>(reader.Long());
        event.y = static_cast<std::int8_t>(reader.Byte());
        event.virtualKey = reader.Long();
        event.wheelAxis = reader.Byte() & 1;
        event.wheelDelta = static_cast<std::int16_t>(reader.Word());
        event.window.className = reader.Name();
        event.window.executableName = reader.Name();
        events.push_back(std::move(event));
    }

    const std::string document = WriteRecordingAsSteps(events);
    if (document.empty()) return 0;
    Program program;
    std::vector<std::string> messages;
    if (!CompileSteps(document, program, messages)) Fail("the written document does not compile", document, messages);
    if (!program.generatedByMacroRecorder) Fail("not marked as the recorder's", document, messages);
    // A recording reads no local: every text it holds is a constant.
    if (!program.localNames.empty()) Fail("a written text reads a local", document, messages);
    if (!VerifyProgram(program, messages)) Fail("the verifier refused the program", document, messages);
    return 0;
}
