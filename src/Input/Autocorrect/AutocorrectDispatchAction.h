#pragma once
// The fourth link of the input chain: a word to correct (or an undo) goes to the main thread, which
// starts the typing thread; when the window's group is now ignored or its program excluded, only the
// swallowed key goes back.
//
// Thread: the input event worker.
#include <memory>
#include <string>
#include <vector>

#include "Input/ApplicationGroupIndex.h"
#include "Input/TextExpansion/TypedTextRequests.h"
#include "Input/UserAction.h"

namespace vn::input {

class AutocorrectDispatchAction final : public IUserAction {
public:
    AutocorrectDispatchAction(std::shared_ptr<const config::Settings> settings,
                              std::shared_ptr<const ApplicationGroupIndex> index, ITypedTextPoster& poster);

    HandleResult OnEvent(const InputEvent& event) override;

private:
    std::shared_ptr<const config::Settings> settings_;
    std::shared_ptr<const ApplicationGroupIndex> index_;
    ITypedTextPoster* poster_;
    std::vector<std::u16string> excludedApps_;  // folded
};

}  // namespace vn::input
