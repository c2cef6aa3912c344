/*
 * Walks folder trees for listing and for deletion, keeping the pending folders in a vector. The
 * listing walk reads a folder's entries in full, then hands them out one by one, going into a
 * subfolder before its next sibling. The deletion walk removes files and links while it lists, and
 * meets each folder twice: once to empty it, once when its subfolders are gone.
 */
#include "Builtins/Folder/FolderWalk.h"

#include <utility>

#include "Builtins/File/PathParts.h"
#include "Builtins/Folder/FolderOperations.h"
#include "Builtins/Utility/StoppableWait.h"

namespace vn::scripting {
namespace {

constexpr int kEmptiedFolderRemovalTries = 10;
constexpr std::chrono::milliseconds kEmptiedFolderRemovalPause{50};

struct Listing {
    std::u16string path;
    std::vector<FolderListEntry> entries;
    // Index of the entry to hand out next; it lets a parent resume where it stopped once a child
    // is popped.
    std::size_t next = 0;
};

std::uint32_t ListInto(Listing& listing) {
    return ListFolder(listing.path, [&](FolderListEntry entry) {
        listing.entries.push_back(std::move(entry));
        return true;
    });
}

}  // namespace

std::uint32_t EnumerateFolderPaths(std::u16string_view folder, bool recursive, std::vector<std::u16string>& paths) {
    std::vector<Listing> stack(1);
    stack[0].path = std::u16string(folder);
    const std::uint32_t rootError = ListInto(stack[0]);
    if (rootError == kFolderErrorAccessDenied) return kFolderErrorNone;
    if (rootError != kFolderErrorNone) {
        // The folder's entries read before the error stay; without any, the folder could not be listed.
        for (const FolderListEntry& e : stack[0].entries) paths.push_back(CombinePathText(folder, e.name));
        // Judges by the output vector whether anything was read, so the caller must pass it in
        // empty.
        return paths.empty() ? rootError : kFolderErrorNone;
    }
    // For a folder holding subfolder a (with file x) and file b, the order is a, x, b.
    while (!stack.empty()) {
        Listing& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const FolderListEntry& entry = top.entries[top.next++];
        std::u16string path = CombinePathText(top.path, entry.name);
        paths.push_back(path);
        if (!recursive || !entry.isFolder) continue;
        Listing child;
        child.path = std::move(path);
        const std::uint32_t childError = ListInto(child);
        if (childError != kFolderErrorNone && childError != kFolderErrorAccessDenied) {
            // Ends the walk early; what was gathered stays.
            for (const FolderListEntry& e : child.entries) paths.push_back(CombinePathText(child.path, e.name));
            break;
        }
        // A child refused with access denied is pushed too; with no entries read, the next turn
        // just pops it.
        stack.push_back(std::move(child));  // `top` is not used after this
    }
    return kFolderErrorNone;
}

std::uint32_t RemoveEmptiedFolder(std::u16string_view path, const std::stop_token& stop) {
    std::uint32_t error = kFolderErrorNone;
    for (int attempt = 1;; ++attempt) {
        error = RemoveFolderEntry(path);
        if (error != kFolderErrorNotEmpty && error != kFolderErrorAccessDenied) return error;
        // Tested after a try, so even a stop requested beforehand allows one removal. Ten tries
        // have nine pauses between them, about 450 ms of waiting at most.
        if (attempt == kEmptiedFolderRemovalTries || stop.stop_requested()) return error;
        WaitStoppably(kEmptiedFolderRemovalPause, stop);
    }
}

std::uint32_t DeleteFolderContents(std::u16string_view folder, const std::stop_token& stop) {
    struct Frame {
        std::u16string path;
        // Set once the folder's files are removed and its subfolders pushed above it; seeing it
        // set on top means those subfolders are gone.
        bool emptied = false;
    };
    std::vector<Frame> stack{{std::u16string(folder), false}};
    while (!stack.empty()) {
        if (stack.back().emptied) {
            std::u16string path = std::move(stack.back().path);
            stack.pop_back();
            if (stack.empty()) break;  // the folder itself is the caller's
            if (const std::uint32_t error = RemoveEmptiedFolder(path, stop)) return error;
            continue;
        }
        stack.back().emptied = true;
        const std::u16string path = stack.back().path;
        std::vector<std::u16string> subfolders;
        std::uint32_t removeError = kFolderErrorNone;
        const std::uint32_t listError = ListFolder(path, [&](FolderListEntry entry) {
            const std::u16string child = CombinePathText(path, entry.name);
            if (entry.isFolder) {
                subfolders.push_back(child);
                return true;
            }
            removeError = RemoveListedEntry(child, entry);
            // Returning false stops the listing, which ListFolder reports as 0, so the removal
            // error is kept apart and tested first.
            return removeError == kFolderErrorNone;
        });
        if (removeError) return removeError;
        if (listError) return listError;
        // Pushed only after an error-free listing. With B and C pushed in that order, C is emptied
        // and removed before B.
        for (std::u16string& sub : subfolders) stack.push_back({std::move(sub), false});
    }
    return kFolderErrorNone;
}

}  // namespace vn::scripting
