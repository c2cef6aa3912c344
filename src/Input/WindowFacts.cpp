/*
 * Reads a window's texts, process images and full-screen state on first request and answers later
 * requests from the object's own buffers. An accessor fills its raw buffer through the provider or
 * cache, and View then gives out that text or a case-folded copy made on demand. ResolveImages
 * settles both images together, since the class name and owner decide which process is the primary
 * one. The returned views point into this object and must not outlive it.
 */
#include "Input/WindowFacts.h"

#include <span>

#include "Input/CaseFoldInvariant.h"

namespace vn::input {
namespace {

constexpr std::u16string_view kHostingFrameClass = u"ApplicationFrameWindow";

}  // namespace

std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    // "C:\Apps\a.exe" gives "a.exe"; a path that ends in a separator gives an empty name.
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

WindowFacts::WindowFacts(WindowHandle rootWindow, const IWindowFactsProvider& provider, ProcessImageCache* cache)
    : root_(rootWindow), provider_(provider), cache_(cache) {}

// Expects the raw text to have been read. Folding keeps the length, so an offset found in the raw
// text, such as nameOffset, also fits the folded one.
std::u16string_view WindowFacts::View(Text& text, char16_t* raw, char16_t* folded, std::size_t capacity, bool wantFolded) {
    if (!wantFolded) return {raw, text.length};
    if (!text.folded) {
        FoldCaseInvariantInto({raw, text.length}, std::span<char16_t>(folded, capacity));
        text.foldedLength = text.length;
        text.folded = true;
    }
    return {folded, text.foldedLength};
}

std::u16string_view WindowFacts::Title(bool folded) {
    if (!title_.read) {
        // The provider keeps one unit for a terminating null.
        title_.length = std::min(provider_.ReadTitle(root_, titleRaw_), kTitleUnits - 1);
        // Set even when the length is 0, so a failed read is not repeated during this lookup.
        title_.read = true;
    }
    return View(title_, titleRaw_, titleFolded_, kTitleUnits, folded);
}

std::u16string_view WindowFacts::ClassName(bool folded) {
    if (!class_.read) {
        class_.length = std::min(provider_.ReadClassName(root_, classRaw_), kClassUnits - 1);
        class_.read = true;
    }
    return View(class_, classRaw_, classFolded_, kClassUnits, folded);
}

void WindowFacts::ResolveImages() {
    if (imagesResolved_) return;
    imagesResolved_ = true;
    if (!ownerRead_) {
        owner_ = provider_.Owner(root_);
        ownerRead_ = true;
    }
    // The hosted id is 0 for the window's own process. Together with the window and its owner it
    // forms the cache key, which keeps the app's image apart from the frame's.
    auto resolve = [this](std::uint32_t processId, std::uint32_t hostedId, char16_t* buffer) -> std::size_t {
        const std::span<char16_t> target(buffer, kPathUnits);
        if (cache_) return cache_->Resolve({root_, owner_.processId, hostedId}, processId, provider_, target);
        const std::size_t length = provider_.ReadProcessImagePath(processId, target);
        return length <= kPathUnits ? length : 0;
    };
    // A hosted app's frame belongs to the frame host; the app itself runs in the child window's process.
    if (ClassName(false) == kHostingFrameClass) {
        if (WindowHandle core = provider_.FindHostedCoreWindow(root_)) {
            const WindowOwner coreOwner = provider_.Owner(core);
            // An unknown process or the frame's own means there is no separate app image, and the
            // ordinary path below applies.
            if (coreOwner.processId != 0 && coreOwner.processId != owner_.processId) {
                primary_.length = resolve(coreOwner.processId, coreOwner.processId, primaryRaw_);
                secondary_.length = resolve(owner_.processId, 0, secondaryRaw_);
                // A path of 13 units with a name of 5 gives offset 8; an empty path gives 0.
                secondary_.nameOffset = secondary_.length - FileNamePart({secondaryRaw_, secondary_.length}).size();
                secondary_.read = true;
                hasSecondary_ = true;
            }
        }
    }
    if (!hasSecondary_) primary_.length = resolve(owner_.processId, 0, primaryRaw_);
    primary_.nameOffset = primary_.length - FileNamePart({primaryRaw_, primary_.length}).size();
    primary_.read = true;
}

std::u16string_view WindowFacts::PrimaryImage(bool folded) {
    ResolveImages();
    return View(primary_, primaryRaw_, primaryFolded_, kPathUnits, folded);
}

bool WindowFacts::HasSecondaryImage() {
    ResolveImages();
    return hasSecondary_;
}

std::u16string_view WindowFacts::SecondaryImage(bool folded) {
    ResolveImages();
    if (!hasSecondary_) return {};
    return View(secondary_, secondaryRaw_, secondaryFolded_, kPathUnits, folded);
}

// The call on the left is evaluated before the argument, so nameOffset is already resolved when it
// is read.
std::u16string_view WindowFacts::PrimaryImageName(bool folded) { return PrimaryImage(folded).substr(primary_.nameOffset); }

std::u16string_view WindowFacts::SecondaryImageName(bool folded) {
    // Without a secondary image the view is empty, and offset 0 keeps substr in range.
    return SecondaryImage(folded).substr(hasSecondary_ ? secondary_.nameOffset : 0);
}

bool WindowFacts::FullScreen() {
    // A flag of its own is needed because false is also a valid answer.
    if (!fullScreenRead_) {
        fullScreen_ = IsFullScreen(provider_, root_);
        fullScreenRead_ = true;
    }
    return fullScreen_;
}

}  // namespace vn::input
