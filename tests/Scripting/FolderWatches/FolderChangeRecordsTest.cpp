// The change-record walker: a buffer laid out as Windows fills it decodes to its changes in order, with
// the action texts; damaged buffers end the walk inside the bytes the read reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Scripting/FolderWatches/FolderChangeRecords.h"

namespace vn::scripting {
namespace {

struct Record {
    std::uint32_t next;  // 0: computed (aligned, following record), except for the last
    std::uint32_t action;
    std::u16string name;
    // When 0 or more, this goes into the record's length field in place of the real byte count.
    // The name itself is laid down unchanged, so the field can claim more or less than is there.
    std::int64_t nameBytesOverride = -1;
};

// Writes records in the layout Windows uses for directory changes: three 32-bit fields, for the
// offset to the next record, the action and the name length in bytes, followed by the name at
// offset 12 without a terminator.
std::vector<std::byte> Lay(const std::vector<Record>& records) {
    std::vector<std::byte> bytes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const std::size_t start = bytes.size();
        const std::uint32_t nameBytes =
            r.nameBytesOverride >= 0 ? static_cast<std::uint32_t>(r.nameBytesOverride) : static_cast<std::uint32_t>(r.name.size() * 2);
        // Rounds up to a multiple of 4 so that the next record is aligned: "a.txt" needs 12 + 10 =
        // 22 bytes and takes 24.
        std::size_t size = (12 + r.name.size() * 2 + 3) & ~std::size_t{3};
        // Offsets count from the start of the current record, and 0 marks the last one. A value
        // given in the row wins, which is how the damaged chains are made.
        const std::uint32_t next = r.next ? r.next : (i + 1 < records.size() ? static_cast<std::uint32_t>(size) : 0);
        bytes.resize(start + size);
        std::memcpy(bytes.data() + start, &next, 4);
        std::memcpy(bytes.data() + start + 4, &r.action, 4);
        std::memcpy(bytes.data() + start + 8, &nameBytes, 4);
        if (!r.name.empty()) std::memcpy(bytes.data() + start + 12, r.name.data(), r.name.size() * 2);
    }
    return bytes;
}

TEST(FolderChangeRecords, DecodeTheChangesInOrder) {
    // Action 9 is not one of the five known ones and decodes as "modified". A length of 3 bytes
    // holds one whole UTF-16 unit, so "ab" becomes "a". A bad offset ends the walk after the
    // current record has been reported, whereas a name length of 4000 reaches past the buffer and
    // drops the record itself.
    const struct {
        const char* name;
        std::vector<Record> records;
        std::vector<FolderWatchEvent> events;
    } kRows[] = {
        {"one created", {{0, 1, u"a.txt"}}, {{u"created", u"a.txt"}}},
        {"every action",
         {{0, 1, u"a"}, {0, 2, u"b"}, {0, 3, u"c"}, {0, 4, u"d"}, {0, 5, u"sub\\e"}, {0, 9, u"f"}},
         {{u"created", u"a"},
          {u"deleted", u"b"},
          {u"modified", u"c"},
          {u"renamed-old-name", u"d"},
          {u"renamed-new-name", u"sub\\e"},
          {u"modified", u"f"}}},
        {"empty name", {{0, 1, u""}}, {{u"created", u""}}},
        {"name longer than the buffer", {{0, 1, u"ab", 4000}}, {}},
        {"odd name length keeps whole units", {{0, 1, u"ab", 3}}, {{u"created", u"a"}}},
        {"offset past the end", {{64, 1, u"a"}}, {{u"created", u"a"}}},
        {"offset into its own record", {{4, 1, u"a"}, {0, 2, u"b"}}, {{u"created", u"a"}}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::byte> bytes = Lay(row.records);
        EXPECT_EQ(DecodeFolderChangeRecords(bytes), row.events);
    }
}

// Wine's rename: two records packed back to back, the second at offset 22.
TEST(FolderChangeRecords, RecordsPackedWithoutAlignmentDecode) {
    // Two records of 22 bytes each: a 12-byte header and five UTF-16 units. The second starts at
    // 22, which is no multiple of 4, so a decoder that insisted on aligned offsets would lose the
    // new name.
    std::vector<std::byte> bytes(44);
    const auto put = [&](std::size_t at, std::uint32_t next, std::uint32_t action, std::u16string_view name) {
        const std::uint32_t length = static_cast<std::uint32_t>(name.size() * 2);
        std::memcpy(bytes.data() + at, &next, 4);
        std::memcpy(bytes.data() + at + 4, &action, 4);
        std::memcpy(bytes.data() + at + 8, &length, 4);
        std::memcpy(bytes.data() + at + 12, name.data(), length);
    };
    put(0, 22, 4, u"a.txt");
    put(22, 0, 5, u"b.txt");
    EXPECT_EQ(DecodeFolderChangeRecords(bytes),
              (std::vector<FolderWatchEvent>{{u"renamed-old-name", u"a.txt"}, {u"renamed-new-name", u"b.txt"}}));
}

TEST(FolderChangeRecords, AReadOfFewerBytesStopsAtThem) {
    const std::vector<std::byte> bytes = Lay({{0, 1, u"first"}, {0, 2, u"second"}});
    // The first record takes 24 bytes with padding, and its offset to the next is 24 as well. That
    // is exactly where the given bytes end, so "second" must not be read although it follows in
    // memory.
    EXPECT_EQ(DecodeFolderChangeRecords(std::span(bytes).first(24)), (std::vector<FolderWatchEvent>{{u"created", u"first"}}));
    // One byte short of the 12-byte header, so there is no record to read.
    EXPECT_TRUE(DecodeFolderChangeRecords(std::span(bytes).first(11)).empty());
    EXPECT_TRUE(DecodeFolderChangeRecords({}).empty());
}

}  // namespace
}  // namespace vn::scripting
