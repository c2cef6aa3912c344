// The serial line splitter over random chunks and terminators: every byte is kept (the pieces with their
// terminators and the pending rest give back the input), fewer than 65,536 bytes stay pending, and no
// forced piece of well-formed UTF-8 ends inside a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Scripting/Serial/SerialLineSplitter.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Whether the bytes are a run of whole UTF-8 sequences by their lead bytes (values are not checked).
bool WholeSequences(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF7) length = 4;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        else if (lead >= 0xC0 && lead <= 0xDF) length = 2;
        else if (IsContinuation(lead) || lead > 0xF7) return false;
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if (!IsContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // First byte: terminator length (0-3); second: chunk size seed; then the terminator; then the bytes.
    const std::size_t terminatorLength = data[0] % 4;
    const std::size_t chunk = 1 + data[1] * 64u;
    if (size < 2 + terminatorLength) return 0;
    // ASCII terminators: a UTF-8 one can only match whole characters too.
    std::string terminator(reinterpret_cast<const char*>(data + 2), terminatorLength);
    for (char& byte : terminator) byte = static_cast<char>(byte & 0x7F);
    std::string input(reinterpret_cast<const char*>(data + 2 + terminatorLength), size - 2 - terminatorLength);
    // Long inputs are repeated so that the forced cut at 65,536 bytes is reached: just past it by one read,
    // since these inputs cost most of the target's time and every byte past the cut is checked again.
    if (!input.empty() && data[1] >= 0xF0)
        while (input.size() < vn::scripting::kLongestSerialLineBytes + chunk) input += input;
    const bool wellFormed = WholeSequences(input);

    vn::scripting::PendingLineBytes pending;
    std::vector<vn::scripting::LinePiece> pieces;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        pending.bytes.append(input, at, chunk);
        vn::scripting::SplitLineBytes(pending, terminator, pieces);
        if (!terminator.empty() && pending.bytes.size() >= vn::scripting::kLongestSerialLineBytes) std::abort();
    }
    // The pieces, each with its terminator when it had one, and the pending rest give back the input.
    std::size_t at = 0;
    for (const vn::scripting::LinePiece& piece : pieces) {
        if (input.compare(at, piece.bytes.size(), piece.bytes) != 0) std::abort();
        at += piece.bytes.size();
        if (piece.terminated) {
            if (input.compare(at, terminator.size(), terminator) != 0) std::abort();
            at += terminator.size();
        } else {
            if (piece.bytes.empty() || piece.bytes.size() > vn::scripting::kLongestSerialLineBytes) std::abort();
            // A forced piece of well-formed text ends at a character's end.
            if (wellFormed && at < input.size() && IsContinuation(static_cast<unsigned char>(input[at]))) std::abort();
        }
    }
    if (input.compare(at, std::string::npos, pending.bytes) != 0 || at + pending.bytes.size() != input.size()) std::abort();
    if (terminator.empty() && !pieces.empty()) std::abort();
    return 0;
}
