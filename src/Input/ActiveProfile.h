#pragma once
// The active gesture profile as the trigger lookups see it. The process-wide holder (the shell's
// ActiveGestureProfile) sits on a higher floor; the lookups reach it through IActiveProfileSource.
// Each thread keeps its own copy of the id with the change count it was taken at and copies the id
// again, under the holder's lock, only when that count moved, so a lookup itself takes no lock (an id
// longer than 64 bytes is copied at every lookup).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vn::input {

// What one lookup compares against: the id (empty for none) and its profile bit (0 for none).
struct ActiveProfile {
    std::string_view id;
    std::uint64_t bit = 0;
    std::shared_ptr<const std::string> held;  // a long id's own copy, which `id` views
};

class IActiveProfileSource {
public:
    virtual ~IActiveProfileSource() = default;
    // Grows with every change of the id; read without a lock.
    virtual std::uint64_t ChangeCount() const = 0;
    // The id, copied under the holder's lock.
    virtual std::string CopyId() const = 0;
    // The bit of the active profile in the current settings; read without a lock.
    virtual std::uint64_t ProfileBit() const = 0;
};

// No profile is active.
class NullActiveProfileSource final : public IActiveProfileSource {
public:
    std::uint64_t ChangeCount() const override { return 0; }
    std::string CopyId() const override { return {}; }
    std::uint64_t ProfileBit() const override { return 0; }
};

// The calling thread's copy, refreshed from `source` when its change count moved. The view stays valid
// on this thread until its next call (a long id's, as long as the returned value).
ActiveProfile ThreadActiveProfile(const IActiveProfileSource& source);

}  // namespace vn::input
