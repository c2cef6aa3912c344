#pragma once
// Open screen-capture preview windows, each with its own thread.
// Thread: any; guarded by its own lock.
namespace vn::app {

class ICapturePreviewList {
public:
    virtual ~ICapturePreviewList() = default;
    virtual void CloseAllAndJoin() = 0;
};

class NullCapturePreviewList final : public ICapturePreviewList {
public:
    void CloseAllAndJoin() override {}
};

}  // namespace vn::app
