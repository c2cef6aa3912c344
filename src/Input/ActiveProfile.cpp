#include "Input/ActiveProfile.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace vn::input {
namespace {

// Trivially destructible on purpose: with the emulated thread-local storage of the Windows toolchain, a
// thread's storage is freed before the destructors of its objects run, and such a destructor crashes the
// thread's end. An id too long for the buffer is copied at every lookup instead.
struct ThreadCopy {
    const IActiveProfileSource* source = nullptr;
    std::uint64_t count = 0;
    bool fits = false;
    std::size_t size = 0;
    std::array<char, 64> id{};
};
static_assert(std::is_trivially_destructible_v<ThreadCopy>);

ActiveProfile OwnCopy(std::string id, std::uint64_t bit) {
    ActiveProfile profile;
    profile.held = std::make_shared<const std::string>(std::move(id));
    profile.id = *profile.held;
    profile.bit = bit;
    return profile;
}

}  // namespace

ActiveProfile ThreadActiveProfile(const IActiveProfileSource& source) {
    // Read on the worker and script threads, never inside a hook procedure: thread_local goes through
    // emulated TLS in our toolchain.
    thread_local ThreadCopy copy;
    const std::uint64_t count = source.ChangeCount();
    if (copy.source != &source || copy.count != count) {
        std::string id = source.CopyId();
        copy.source = &source;
        copy.count = count;
        copy.fits = id.size() <= copy.id.size();
        if (!copy.fits) return OwnCopy(std::move(id), source.ProfileBit());
        std::copy(id.begin(), id.end(), copy.id.begin());
        copy.size = id.size();
    }
    if (!copy.fits) return OwnCopy(source.CopyId(), source.ProfileBit());
    return {std::string_view(copy.id.data(), copy.size), source.ProfileBit(), nullptr};
}

}  // namespace vn::input
