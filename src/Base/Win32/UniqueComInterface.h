#pragma once
// Owns one reference to a COM interface: Release on destruction. Move-only, like every handle owner.
#include <unknwn.h>

#include "Base/Win32/UniqueHandle.h"

namespace vn::base {

template <typename Interface>
struct ComReleaseTraits {
    using Handle = Interface*;
    static Interface* Invalid() noexcept { return nullptr; }
    static void Close(Interface* pointer) noexcept { pointer->Release(); }
};

template <typename Interface>
using UniqueComInterface = Unique<ComReleaseTraits<Interface>>;

// The out-parameter form COM calls take: hands the call a slot, then owns what it wrote there.
template <typename Interface>
class ComOut {
public:
    explicit ComOut(UniqueComInterface<Interface>& owner) noexcept : owner_(owner) {}
    ~ComOut() { owner_.Reset(raw_); }
    ComOut(const ComOut&) = delete;
    ComOut& operator=(const ComOut&) = delete;
    operator Interface**() noexcept { return &raw_; }
    operator void**() noexcept { return reinterpret_cast<void**>(&raw_); }

private:
    UniqueComInterface<Interface>& owner_;
    Interface* raw_ = nullptr;
};

}  // namespace vn::base
