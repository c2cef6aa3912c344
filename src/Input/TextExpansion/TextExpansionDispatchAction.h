#pragma once
// The third link of the input chain: a typed abbreviation (a text-expansion match event) becomes a run
// of its action, handed to the main thread with the swallowed boundary key; when no action applies any
// more, only the boundary key goes back. Every match event gives exactly one request (or, when posting
// fails, one immediate completion of the boundary).
//
// Thread: the input event worker.
#include <memory>

#include "Input/ActiveProfile.h"
#include "Input/ApplicationGroupIndex.h"
#include "Input/TextExpansion/TypedTextRequests.h"
#include "Input/UserAction.h"

namespace vn::input {

class TextExpansionDispatchAction final : public IUserAction {
public:
    TextExpansionDispatchAction(std::shared_ptr<const config::Settings> settings,
                                std::shared_ptr<const ApplicationGroupIndex> index, ITypedTextPoster& poster,
                                const IActiveProfileSource& profile);

    HandleResult OnEvent(const InputEvent& event) override;

private:
    std::shared_ptr<const config::Settings> settings_;
    std::shared_ptr<const ApplicationGroupIndex> index_;
    ITypedTextPoster* poster_;
    const IActiveProfileSource* profile_;
};

}  // namespace vn::input
