#pragma once
// What completion and call tips need of the script editor: its UTF-8 text, the caret, word bounds, the
// completion list and the call tip. The Win32 editor sends the component's messages; tests use an
// in-memory view. Positions are byte offsets of the UTF-8 text.
// Thread: main.
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::app {

class IEditorView {
public:
    virtual ~IEditorView() = default;
    virtual std::int64_t CaretPosition() = 0;
    // Where the word (letters, digits, "_" and bytes of non-ASCII characters) that ends at pos starts.
    virtual std::int64_t WordStart(std::int64_t pos) = 0;
    virtual std::string TextRange(std::int64_t start, std::int64_t end) = 0;
    virtual std::int64_t LineStartOf(std::int64_t pos) = 0;
    // Shows the blank-separated list, `typedLength` bytes before the caret being replaced on choice.
    virtual void ShowList(std::int64_t typedLength, const std::string& items) = 0;
    virtual bool ListActive() = 0;
    virtual void CancelList() = 0;
    // Deletes the bytes as one undo step.
    virtual void DeleteRange(std::int64_t start, std::int64_t length) = 0;
    virtual void ShowTip(std::int64_t pos, const std::string& text) = 0;
    virtual void HighlightTip(std::int64_t start, std::int64_t end) = 0;
    virtual void CancelTip() = 0;
};

}  // namespace vn::app
