#include "Input/ActiveProfile.h"

namespace vn::input {
namespace {

struct ThreadCopy {
    const IActiveProfileSource* source = nullptr;
    std::uint64_t count = 0;
    std::string id;
};

}  // namespace

ActiveProfile ThreadActiveProfile(const IActiveProfileSource& source) {
    // Read on the worker and script threads, never inside a hook procedure: thread_local goes through
    // emulated TLS in our toolchain.
    thread_local ThreadCopy copy;
    const std::uint64_t count = source.ChangeCount();
    if (copy.source != &source || copy.count != count) {
        copy.id = source.CopyId();
        copy.count = count;
        copy.source = &source;
    }
    return {copy.id, source.ProfileBit()};
}

}  // namespace vn::input
