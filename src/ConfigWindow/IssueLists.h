#pragma once
// The configuration's issues as replies 31 (opening the edit session) and 35 (its commit) carry them:
// the repairs made while reading, then the validation warnings, each list a u16 count and its records,
// then a truncated-flag byte. A record is the u16 problem code, the location kind byte and six texts:
// owner id, item id, key path (128 units each), offending value (256), the other entry's group and its
// action (128 each), converted from UTF-8 and cut to their maximum.
//
// Thread: any (writes into one reply).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Settings/ConfigIssue.h"

namespace vn::app::control {

// Bytes a reply writes after its issue lists: reply 35 ends with its kept-flags byte.
inline constexpr std::size_t kOpenReplyBytesAfterIssues = 0;
inline constexpr std::size_t kCommitReplyBytesAfterIssues = 1;

// Appends both lists and the flag to the reply written so far. The lists are cut to fit one message
// rather than split: a record goes in only while bytesAfter + the reply so far + the record + 31 (the
// header, the second list's count and the flag) stays within the region's 32,768 bytes. The first record
// that does not fit sets the flag and ends both lists; the counts are those of the records written.
void AppendIssueLists(std::vector<std::uint8_t>& reply, std::size_t bytesAfter, const config::ConfigIssueList& repairs,
                      const config::ConfigIssueList& warnings);

}  // namespace vn::app::control
