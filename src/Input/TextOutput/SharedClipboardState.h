#pragma once
// The clipboard as concurrent corrections share it: the first paste of an overlapping group saves what
// the user had on the clipboard, the last one puts it back, and only when nobody copied anything since
// the program's own last paste. The saved content may be a password: it is zeroed before release.
//
// The clipboard itself is reached through operations bound once by the shell (snapshot, restore and
// the sequence number), so this logic is the same in both builds.
//
// Thread: any (one mutex; never held while pasting, only around the save, the offer and the restore).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vn::input {

class ISavedClipboard {
public:
    virtual ~ISavedClipboard() = default;
    // Overwrites every saved byte with zeros.
    virtual void Zero() noexcept = 0;
};

class SharedClipboardState {
public:
    struct Operations {
        std::function<std::unique_ptr<ISavedClipboard>()> snapshot;  // null when nothing could be saved
        std::function<bool(const ISavedClipboard&)> restore;
        std::function<std::uint32_t()> sequenceNumber;
    };

    SharedClipboardState() = default;
    explicit SharedClipboardState(Operations operations) : operations_(std::move(operations)) {}
    void Bind(Operations operations);

    struct Offer {
        bool countedIn = false;  // FinishPaste must be called once
        bool offered = false;
    };
    // Under the mutex: counts this paste in when the clipboard is to be restored (the first saves it),
    // then offers the text with `offer`.
    Offer BeginPaste(bool restore, const std::function<bool()>& offer);
    // After the paste keys: the clipboard's sequence number after the program's own paste.
    void RecordOwnPaste(std::uint32_t sequenceNumber);
    // Counts a counted-in paste out; the last one restores the saved clipboard unless it changed since
    // the program's own last paste, and always forgets (zeroes) the saved copy.
    void FinishPaste();

    int PastesInProgress() const;
    bool HasSavedClipboard() const;

private:
    mutable std::mutex mutex_;
    Operations operations_;
    int count_ = 0;
    std::unique_ptr<ISavedClipboard> saved_;
    std::uint32_t lastOwnSequence_ = 0;
};

// The process's state, shared by every typing thread.
SharedClipboardState& ProcessClipboardState();

}  // namespace vn::input
