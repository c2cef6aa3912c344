#pragma once
// The facts of one window for one lookup: read lazily, each at most once, into fixed buffers (no
// allocation), with a folded copy made once when a case-insensitive qualifier first needs it.
//
// Thread: one lookup on one thread; lives on the caller's stack and is never shared.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Input/ProcessImageCache.h"
#include "Input/WindowFactsProvider.h"

namespace vn::input {

class WindowFacts {
public:
    static constexpr std::size_t kTitleUnits = 1024;
    static constexpr std::size_t kClassUnits = 256;
    static constexpr std::size_t kPathUnits = ProcessImageCache::kMaxPathUnits;

    // `cache` may be null (executables are then always queried).
    WindowFacts(WindowHandle rootWindow, const IWindowFactsProvider& provider, ProcessImageCache* cache);
    WindowFacts(const WindowFacts&) = delete;
    WindowFacts& operator=(const WindowFacts&) = delete;

    WindowHandle Root() const { return root_; }
    std::u16string_view Title(bool folded);
    std::u16string_view ClassName(bool folded);
    // The image of the window's process; for a hosting frame window with a hosted app of another
    // process, the app's image (the frame's own is then the secondary image).
    std::u16string_view PrimaryImage(bool folded);
    bool HasSecondaryImage();
    std::u16string_view SecondaryImage(bool folded);
    // The file names of the two images (after the last backslash or slash), found once.
    std::u16string_view PrimaryImageName(bool folded);
    std::u16string_view SecondaryImageName(bool folded);
    bool FullScreen();

private:
    struct Text {
        std::size_t length = 0;
        std::size_t nameOffset = 0;  // where the file name of a path begins
        std::size_t foldedLength = 0;
        bool read = false;
        bool folded = false;
    };
    std::u16string_view View(Text& text, char16_t* raw, char16_t* folded, std::size_t capacity, bool wantFolded);
    void ResolveImages();

    WindowHandle root_;
    const IWindowFactsProvider& provider_;
    ProcessImageCache* cache_;
    WindowOwner owner_;
    bool ownerRead_ = false;
    bool imagesResolved_ = false;
    bool hasSecondary_ = false;
    bool fullScreenRead_ = false;
    bool fullScreen_ = false;
    Text title_;
    Text class_;
    Text primary_;
    Text secondary_;
    char16_t titleRaw_[kTitleUnits];
    char16_t titleFolded_[kTitleUnits];
    char16_t classRaw_[kClassUnits];
    char16_t classFolded_[kClassUnits];
    char16_t primaryRaw_[kPathUnits];
    char16_t primaryFolded_[kPathUnits];
    char16_t secondaryRaw_[kPathUnits];
    char16_t secondaryFolded_[kPathUnits];
};

// The part of a path after its last backslash or slash; the whole path when it has none.
std::u16string_view FileNamePart(std::u16string_view path);

}  // namespace vn::input
