#include "ConfigWindow/IssueLists.h"

#include <array>
#include <string>

#include "Base/Text/Utf.h"
#include "ConfigWindow/ControlWire.h"

namespace vn::app::control {
namespace {

constexpr std::size_t kIdUnits = 128;
constexpr std::size_t kValueUnits = 256;
// The message header, the second list's count and the truncated flag: what must still fit after a record.
constexpr std::size_t kTailBytes = 31;
constexpr std::size_t kCodeAndKindBytes = 3;

// Cut to max units; a surrogate pair that the cut would split goes whole, so that the window never
// receives half a character.
std::u16string CutText(const std::string& utf8Text, std::size_t maxUnits) {
    std::u16string text = base::Utf8ToUtf16(utf8Text);
    if (text.size() > maxUnits) {
        std::size_t keep = maxUnits;
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
        text.resize(keep);
    }
    return text;
}

struct IssueRecord {
    std::array<std::u16string, 6> texts;

    explicit IssueRecord(const config::ConfigIssue& issue)
        : texts{CutText(issue.owner_id, kIdUnits),       CutText(issue.item_id, kIdUnits),
                CutText(issue.key_path, kIdUnits),       CutText(issue.value, kValueUnits),
                CutText(issue.other_group_id, kIdUnits), CutText(issue.other_action_id, kIdUnits)} {}

    std::size_t Size() const {
        std::size_t size = kCodeAndKindBytes;
        for (const std::u16string& text : texts) size += 2 + 2 * text.size();
        return size;
    }
};

void PatchCount(std::vector<std::uint8_t>& reply, std::size_t at, std::size_t count) {
    reply[at] = static_cast<std::uint8_t>(count);
    reply[at + 1] = static_cast<std::uint8_t>(count >> 8);
}

}  // namespace

void AppendIssueLists(std::vector<std::uint8_t>& reply, std::size_t bytesAfter, const config::ConfigIssueList& repairs,
                      const config::ConfigIssueList& warnings) {
    ControlReplyWriter writer(reply);
    bool truncated = false;
    for (const config::ConfigIssueList* list : {&repairs, &warnings}) {
        // The count goes in first as a placeholder, so that the reply so far includes it, and is set once
        // the records that fit are known.
        const std::size_t countAt = reply.size();
        writer.U16(0);
        std::size_t count = 0;
        for (const config::ConfigIssue& issue : *list) {
            if (truncated) break;
            const IssueRecord record(issue);
            if (count == 0xFFFF || bytesAfter + reply.size() + record.Size() + kTailBytes > kMaxMessageSize) {
                truncated = true;
                break;
            }
            writer.U16(static_cast<std::uint16_t>(issue.code)).U8(static_cast<std::uint8_t>(issue.location_kind));
            for (const std::u16string& text : record.texts) writer.WriteString(text, text.size());
            ++count;
        }
        PatchCount(reply, countAt, count);
    }
    writer.U8(truncated ? 1 : 0);
}

}  // namespace vn::app::control
