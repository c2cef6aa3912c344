#include "Scripting/Serial/SerialLineSplitter.h"

#include "Base/Text/Utf.h"

namespace vn::scripting {
namespace {

bool IsContinuation(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

std::size_t SequenceLength(char lead) noexcept {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0 && byte <= 0xF7) return 4;
    if (byte >= 0xE0) return byte <= 0xEF ? 3 : 1;
    if (byte >= 0xC0) return 2;
    return 1;
}

// Where to cut a run of more than 65,535 unterminated bytes: at 65,536, moved back to the start of the
// character there. When the run ends right at the cut, a character still missing its last bytes stays
// pending for the next read instead of being cut.
std::size_t ForcedCut(std::string_view bytes) noexcept {
    std::size_t cut = kLongestSerialLineBytes;
    if (cut < bytes.size()) {
        while (cut > 0 && IsContinuation(bytes[cut])) --cut;
        return cut == 0 ? kLongestSerialLineBytes : cut;
    }
    std::size_t lead = bytes.size() - 1;
    while (lead > 0 && bytes.size() - lead < 4 && IsContinuation(bytes[lead])) --lead;
    if (lead > 0 && SequenceLength(bytes[lead]) > bytes.size() - lead) return lead;
    return bytes.size();
}

}  // namespace

void SplitLineBytes(PendingLineBytes& pending, std::string_view terminator, std::vector<LinePiece>& pieces) {
    if (terminator.empty()) return;
    const std::string_view all = pending.bytes;
    std::size_t lineStart = 0;
    // A terminator may straddle the old end of the searched part.
    std::size_t from = pending.searched > terminator.size() - 1 ? pending.searched - (terminator.size() - 1) : 0;
    for (;;) {
        const std::size_t found = all.find(terminator, from);
        if (found == std::string_view::npos) break;
        pieces.push_back({std::string(all.substr(lineStart, found - lineStart)), true});
        lineStart = found + terminator.size();
        from = lineStart;
    }
    while (all.size() - lineStart >= kLongestSerialLineBytes) {
        const std::size_t cut = ForcedCut(all.substr(lineStart));
        pieces.push_back({std::string(all.substr(lineStart, cut)), false});
        lineStart += cut;
    }
    pending.bytes.erase(0, lineStart);
    pending.searched = pending.bytes.size();
}

void SplitLines(PendingLineBytes& pending, std::string_view terminator, std::vector<std::u16string>& lines) {
    std::vector<LinePiece> pieces;
    SplitLineBytes(pending, terminator, pieces);
    for (const LinePiece& piece : pieces) lines.push_back(base::Utf8ToUtf16(piece.bytes));
}

}  // namespace vn::scripting
