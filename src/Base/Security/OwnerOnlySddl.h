#pragma once
// The security-descriptor text of the named objects that only this user may open: full access for the
// token's user (named by SID: an OWNER RIGHTS entry is not honoured everywhere) and a mandatory label at
// the program's own integrity level, so a process below it can neither read nor write them.
// Thread: any.
#include <string>
#include <string_view>

namespace vn::base {

std::u16string BuildOwnerOnlySddl(std::u16string_view userSid, std::u16string_view integritySid);

}  // namespace vn::base
