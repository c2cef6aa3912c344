/*
 * Splices two SIDs into a protected DACL with one full-access entry and a no-read-up, no-write-up
 * label.
 */
#include "Base/Security/OwnerOnlySddl.h"

namespace vn::base {

std::u16string BuildOwnerOnlySddl(std::u16string_view userSid, std::u16string_view integritySid) {
    std::u16string text = u"D:P(A;;GA;;;";
    text += userSid;
    text += u")S:(ML;;NRNW;;;";
    text += integritySid;
    text += u")";
    return text;
}

}  // namespace vn::base
