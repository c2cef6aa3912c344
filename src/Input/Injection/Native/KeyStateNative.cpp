#include "Input/Injection/ModifierWaits.h"

namespace vn::input {
namespace {

// No keyboard natively: no key is ever down.
class NoKeysDown final : public IKeyStateSource {
public:
    bool IsKeyDown(std::uint32_t) const override { return false; }
};

}  // namespace

const IKeyStateSource& PlatformKeyStateSource() noexcept {
    static const NoKeysDown source;
    return source;
}

}  // namespace vn::input
