// The clipboard operations autocorrect's pastes share, over the in-memory clipboard: what the user had
// comes back after the last paste of a group, a copy made meanwhile is left alone, a busy clipboard is
// neither saved nor restored, and the saved copy is zeroed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Shell/ReplacementClipboard.h"
#include "Builtins/Clipboard/ClipboardAccess.h"
#include "Builtins/Clipboard/InMemoryClipboard.h"

namespace vn::app {
namespace {

constexpr std::uint32_t kUnicodeText = 13;

class ReplacementClipboardTest : public ::testing::Test {
protected:
    void Put(std::u16string_view text) {
        const std::vector<std::uint8_t> block = scripting::UnicodeTextBlock(text);
        const scripting::ClipboardFormatData entry{kUnicodeText, block};
        ASSERT_TRUE(scripting::SetClipboardBytes(std::span(&entry, 1)));
    }
    std::u16string Text() {
        std::vector<std::uint8_t> bytes;
        if (!clipboard.Open()) return u"(busy)";
        if (clipboard.Read(kUnicodeText, scripting::ClipboardReadExtent::WholeBlock, bytes) !=
            scripting::ClipboardReadOutcome::Read)
            bytes.clear();
        clipboard.Close();
        std::u16string text(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        return text;
    }
    // One paste as a typing thread makes it: counted in (the first saves), the replacement offered,
    // the sequence number recorded after it.
    input::SharedClipboardState::Offer Paste(std::u16string_view replacement) {
        const auto offer = state.BeginPaste(true, [&] {
            Put(replacement);
            return true;
        });
        state.RecordOwnPaste(clipboard.SequenceNumber());
        return offer;
    }

    scripting::InMemoryClipboard clipboard;
    scripting::ScopedClipboardSystemOverride override_{clipboard};
    input::SharedClipboardState state{ReplacementClipboardOperations()};
};

TEST_F(ReplacementClipboardTest, TwoOverlappingPastesSaveOnceAndTheLastPutsTheUsersClipboardBack) {
    Put(u"hunter2");
    EXPECT_TRUE(Paste(u"the").countedIn);
    EXPECT_TRUE(state.HasSavedClipboard());
    EXPECT_TRUE(Paste(u"receive").countedIn);
    EXPECT_EQ(Text(), u"receive");
    state.FinishPaste();
    EXPECT_EQ(Text(), u"receive");  // one paste still in progress
    state.FinishPaste();
    EXPECT_EQ(Text(), u"hunter2");
    EXPECT_FALSE(state.HasSavedClipboard());
    EXPECT_EQ(state.PastesInProgress(), 0);
}

TEST_F(ReplacementClipboardTest, ACopyMadeAfterThePasteIsNeverOverwritten) {
    Put(u"old");
    (void)Paste(u"the");
    Put(u"copied by the user");
    state.FinishPaste();
    EXPECT_EQ(Text(), u"copied by the user");
    EXPECT_FALSE(state.HasSavedClipboard());
}

TEST_F(ReplacementClipboardTest, ABusyClipboardIsNotSavedAndNothingIsPutBack) {
    Put(u"old");
    clipboard.FailNextOpens(5);  // every attempt of the snapshot
    const auto offer = state.BeginPaste(true, [] { return true; });
    EXPECT_TRUE(offer.countedIn);
    EXPECT_TRUE(offer.offered);
    EXPECT_FALSE(state.HasSavedClipboard());
    Put(u"the");
    state.RecordOwnPaste(clipboard.SequenceNumber());
    state.FinishPaste();
    EXPECT_EQ(Text(), u"the");
}

TEST(SavedClipboardFormatsTest, ZeroOverwritesAndForgetsEveryFormat) {
    std::vector<scripting::SavedClipboardFormat> formats{{kUnicodeText, {'p', 0, 'w', 0}}, {1, {'p', 'w'}}};
    SavedClipboardFormats saved(std::move(formats));
    saved.Zero();
    EXPECT_TRUE(saved.Formats().empty());
}

}  // namespace
}  // namespace vn::app
