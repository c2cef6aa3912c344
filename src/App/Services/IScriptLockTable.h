#pragma once
// Named locks that script runs take and release.
// Thread: any; guarded by its own lock.
namespace vn::scripting {

class IScriptLockTable {
public:
    virtual ~IScriptLockTable() = default;
    // Unpins and frees every pinned lock, waking its waiters (on a settings apply).
    virtual void ReleasePinnedLocks() = 0;
};

class NullScriptLockTable final : public IScriptLockTable {
public:
    void ReleasePinnedLocks() override {}
};

}  // namespace vn::scripting
