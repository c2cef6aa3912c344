#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/LocalizedStringsWin32.h"
#include "Harness/ProgramHarness.h"
#include "Scripting/Documentation/DocumentationText.h"

namespace vn::scripting {
namespace {

// Reads the string tables of the built Vantrel.exe, loaded as a resource file beside the test.
class DocumentationStringTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring path = vn::testing::TestBinaryFolder() + L"\\Vantrel.exe";
        program_ = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (program_) ::FreeLibrary(program_);
        program_ = nullptr;
    }
    void TearDown() override { base::SelectUiLanguage(u"en-US"); }

    static std::u16string Load(std::uint32_t id) {
        std::vector<wchar_t> buffer(2048);
        const int n = base::LoadStringInUiLanguage(program_, id, buffer.data(), static_cast<int>(buffer.size()));
        return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<std::size_t>(n));
    }

    static inline HMODULE program_ = nullptr;
};

// Every id of the documentation blocks, used or not: a used one loads exactly its English text (in
// German too, through the fallback, while no German text exists), an unused one loads nothing.
TEST_F(DocumentationStringTable, EveryDocumentationIdLoadsItsEnglishText) {
    ASSERT_NE(program_, nullptr);
    for (const char16_t* culture : {u"en-US", u"de-DE"}) {
        SCOPED_TRACE(culture[0] == u'e' ? "en-US" : "de-DE");
        base::SelectUiLanguage(culture);
        int loaded = 0;
        for (const auto& [first, last] : {std::pair{8192u, 8192u + 32u * 423u - 1u}, std::pair{24576u, 25615u}}) {
            for (std::uint32_t id = first; id <= last; ++id) {
                const std::u16string text = Load(id);
                if (text != DocumentationEnglishText(id)) ADD_FAILURE() << "id " << id;
                loaded += !text.empty();
            }
        }
        EXPECT_EQ(loaded, 1580);
    }
}

TEST_F(DocumentationStringTable, ProgramTextsStayBesideTheDocumentation) {
    ASSERT_NE(program_, nullptr);
    base::SelectUiLanguage(u"en-US");
    EXPECT_EQ(Load(100), u"Vantrel");
    EXPECT_EQ(Load(18147), u"Opacity from 0 (fully transparent) to 255 (fully opaque). Values outside that range are clamped to it.");
}

}  // namespace
}  // namespace vn::scripting
