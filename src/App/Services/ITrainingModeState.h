#pragma once
// Gesture training: strokes are shown and named without running their actions.
// Thread: main.
namespace vn::app {

class ITrainingModeState {
public:
    virtual ~ITrainingModeState() = default;
    virtual bool IsActive() const = 0;
};

class NullTrainingModeState final : public ITrainingModeState {
public:
    bool IsActive() const override { return false; }
};

}  // namespace vn::app
