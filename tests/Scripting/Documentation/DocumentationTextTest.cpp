/*
 * Checks the English documentation texts of builtins and script constants, which are found by
 * numeric id. The tests go from the catalogue and the constant lists to ids and from there to
 * texts, and also probe ids that must yield nothing. One test assembles an editor call tip from a
 * catalogue row, so it pins how a row's id base leads to its texts. The last one pins the
 * fingerprint computed for translations, which has to stay stable as long as stored values are
 * compared with it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Base/Text/Utf.h"
#include "Scripting/Builtins/BuiltinDocCatalogue.h"
#include "Scripting/Documentation/DocumentationText.h"
#include "Scripting/Documentation/TranslationChecks.h"
#include "Scripting/ScriptConstants.h"

namespace vn::scripting {
namespace {

TEST(DocumentationText, EveryConstantGroupAndDocumentedMemberHasItsText) {
    std::set<std::uint32_t> ids;
    for (const ScriptConstantGroup& group : ScriptConstantGroups()) {
        SCOPED_TRACE(std::string(group.name));
        // The set is shared by groups and constants, and insert reports false for an id already
        // present, so a clash between a group and a constant fails as well.
        EXPECT_TRUE(ids.insert(group.documentationId).second);
        EXPECT_FALSE(DocumentationEnglishText(group.documentationId).empty());
    }
    for (const ScriptConstant& constant : ScriptConstants()) {
        SCOPED_TRACE(std::string(constant.name));
        const std::uint32_t id = ConstantDocumentationId(ScriptConstants(), constant.name);
        // Virtual key constants carry no text of their own: id 0 stands for that, and it must stay
        // out of the set or the count and the lowest id below would be wrong.
        if (constant.name.starts_with("VirtualKey.")) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_FALSE(DocumentationEnglishText(id).empty());
    }
    // These totals change whenever a group or a documented constant is added or removed; the
    // lowest and highest id pin the two ends of the block.
    EXPECT_EQ(ids.size(), 150u);
    EXPECT_EQ(*ids.begin(), 24576u);
    EXPECT_EQ(*ids.rbegin(), 25605u);
    EXPECT_EQ(ConstantDocumentationId(ScriptConstants(), "FileNotify.Security"), 24584u);
    EXPECT_TRUE(DocumentationEnglishText(24585).empty());  // after the group's last member
}

TEST(DocumentationText, OtherIdsHaveNoDocumentationText) {
    // Several of these sit right at an edge: 24575 is just before the lowest constant id and 25606
    // just after the highest. Others, such as 24607, are gaps inside a block.
    for (const std::uint32_t id : {0u, 100u, 999u, 8191u, 21699u, 24575u, 24607u, 25606u, 65535u})
        EXPECT_TRUE(DocumentationEnglishText(id).empty()) << id;
}

TEST(DocumentationText, TextsFitTheEditor) {
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue())
        for (std::uint32_t id = row.textIdBase; id < row.textIdBase + 2 + row.parameterTypes.size(); ++id) {
            const std::u16string_view text = DocumentationEnglishText(id);
            EXPECT_GE(text.size(), 1u) << id;
            // The limit counts UTF-16 units: 2047 of them and a terminator fill a buffer of 2048.
            EXPECT_LE(text.size(), 2047u) << id;
        }
}

// What the editor's call tip shows for a row: its signature, the description, the parameter being
// typed and the result text, all from the catalogue and its ids.
TEST(DocumentationText, CallTipOfWindowSetAlpha) {
    // Indexed by the type values stored in the catalogue, so the order matters: the expected
    // signature needs Bool at 0, Integer at 1 and Window at 4.
    static constexpr std::string_view kTypeNames[] = {"Bool", "Integer", "Real", "Text", "Window", "Any"};
    const BuiltinDoc* found = nullptr;
    for (const BuiltinDoc& row : BuildBuiltinDocCatalogue())
        if (row.name == "WindowSetAlpha") found = &row;
    ASSERT_NE(found, nullptr);
    std::string signature(found->name);
    signature += '(';
    for (std::size_t i = 0; i < found->parameterTypes.size(); ++i) {
        if (i > 0) signature += ", ";
        signature += kTypeNames[found->parameterTypes[i]];
        signature += ' ';
        signature += found->parameterNames[i];
    }
    signature += ") -> ";
    signature += kTypeNames[found->returnType];
    EXPECT_EQ(signature, "WindowSetAlpha(Window window, Integer alpha) -> Bool");
    EXPECT_EQ(found->textIdBase, 18144u);
    EXPECT_EQ(found->textIdBase + 2 + 1, 18147u);  // alpha, the argument after "WindowSetAlpha(w, "
    EXPECT_EQ(found->textIdBase + 1, 18145u);
    EXPECT_EQ(LoadDocumentationText(18147),
              u"Opacity from 0 (fully transparent) to 255 (fully opaque). Values outside that range are clamped to it.");
}

TEST(DocumentationText, LoadingFallsBackToTheEnglishText) {
    EXPECT_EQ(LoadDocumentationText(8320), DocumentationEnglishText(8320));
    EXPECT_EQ(LoadDocumentationText(100), u"");  // a program text is no documentation text
}

TEST(DocumentationText, TranslationFingerprintIsFnv1aOfTheUtf8) {
    using documentation::Utf8Fingerprint;
    // With no bytes to hash, the result is the FNV-1a start value itself.
    EXPECT_EQ(Utf8Fingerprint(u""), 2166136261u);
    EXPECT_EQ(Utf8Fingerprint(u"a"), 0xE40C292Cu);
    EXPECT_EQ(Utf8Fingerprint(u"foobar"), 0xBF9CF968u);
    // Non-ASCII text is hashed as its UTF-8 bytes.
    const std::u16string text = u"Größe € 中 \U0001F600";
    const std::string utf8 = base::Utf16ToUtf8(text);
    std::uint32_t hash = 2166136261u;
    // The cast keeps bytes from 0x80 up positive. A signed char would be sign-extended and flip
    // the upper 24 bits of the hash. The multiplication is meant to wrap at 32 bits.
    for (const char c : utf8) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    EXPECT_EQ(Utf8Fingerprint(text), hash);
}

}  // namespace
}  // namespace vn::scripting
