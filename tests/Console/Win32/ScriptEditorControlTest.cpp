// Comment and Uncomment on the real editor component (Scintilla.dll beside the tests): "// " after each
// selected line's indentation, blank lines left alone, "// " or "//" removed again, a selection ending at
// the start of a line takes that line too, one Undo reverts the whole change.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Console/Win32/ScriptEditorControl.h"

namespace vn::app {
namespace {

// The component's message numbers (its headers are given to the editor's own source only).
constexpr UINT kSetSelection = 2160;  // SCI_SETSEL
constexpr UINT kUndo = 2176;          // SCI_UNDO
constexpr UINT kEmptyUndo = 2175;     // SCI_EMPTYUNDOBUFFER

struct EditorWindow {
    EditorWindow() {
        parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        created = parent && editor.Create(parent, ::GetModuleHandleW(nullptr), false, config::GeneralSettings{});
    }
    ~EditorWindow() {
        editor.Destroy();
        if (parent) ::DestroyWindow(parent);
    }
    void Select(std::int64_t start, std::int64_t end) {
        ::SendMessageW(editor.Window(), kSetSelection, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    }
    HWND parent = nullptr;
    ScriptEditorControl editor;
    bool created = false;
};

TEST(ScriptEditorComments, CommentAndUncommentTheSelectedLines) {
    EditorWindow window;
    ASSERT_TRUE(window.created) << "Scintilla.dll beside the tests";
    struct Case {
        const char* name;
        std::string text;
        std::int64_t start, end;  // -1: to the end
        bool comment;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"indentation kept", "a\n  b\n\tc", 0, -1, true, "// a\n  // b\n\t// c"},
        {"blank lines left alone", "a\n   \n\nb", 0, -1, true, "// a\n   \n\n// b"},
        {"a selection ending at a line's start takes it", "a\nb\nc", 0, 2, true, "// a\n// b\nc"},
        {"only the selected lines", "a\nb\nc", 2, 3, true, "a\n// b\nc"},
        {"empty selection: nothing", "a\nb", 1, 1, true, "a\nb"},
        {"uncomment three, two or nothing", "// a\n  //b\nc\n/x\n//", 0, -1, false, "a\n  b\nc\n/x\n"},
        {"uncomment removes one blank only", "//  a", 0, -1, false, " a"},
        {"empty selection: uncomment nothing", "// a", 0, 0, false, "// a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.editor.SetText(c.text);
        ::SendMessageW(window.editor.Window(), kEmptyUndo, 0, 0);
        window.Select(c.start, c.end < 0 ? static_cast<std::int64_t>(c.text.size()) : c.end);
        window.editor.ToggleLineComments(c.comment);
        EXPECT_EQ(window.editor.GetText(), c.expected);
        // All of it is one undo step.
        ::SendMessageW(window.editor.Window(), kUndo, 0, 0);
        EXPECT_EQ(window.editor.GetText(), c.text);
    }
}

TEST(ScriptEditorComments, UncommentRevertsComment) {
    EditorWindow window;
    ASSERT_TRUE(window.created);
    const std::string text = "x = 1;\n  if (x) {\n\tUtilityPrint(\"//\");\n  }\n";
    window.editor.SetText(text);
    window.Select(0, static_cast<std::int64_t>(text.size()));
    window.editor.ToggleLineComments(true);
    const std::string commented = window.editor.GetText();
    EXPECT_EQ(commented, "// x = 1;\n  // if (x) {\n\t// UtilityPrint(\"//\");\n  // }\n");
    window.Select(0, static_cast<std::int64_t>(commented.size()));
    window.editor.ToggleLineComments(false);
    EXPECT_EQ(window.editor.GetText(), text);
}

}  // namespace
}  // namespace vn::app
