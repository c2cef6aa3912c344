// The owner-only descriptor of the channels' named objects: its access list names only the token's user
// (Wine keeps no mandatory label, so the label is checked in the descriptor's text), and objects made
// with it must be new.
#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "Base/Security/OwnerOnlySddl.h"
#include "Base/Win32/OwnerOnlySecurity.h"
#include "Base/Win32/UniqueHandle.h"

namespace vn::base {
namespace {

// Gives the string form of the SID of the process token's user, or an empty string when a call
// fails. The handle wrapper closes the token on each return after it is opened.
std::wstring TokenUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    UniqueHandle owned(token);
    // The SID has no fixed length, so a first call with no buffer asks for the size and a second
    // one fills it.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

TEST(OwnerOnlySecurityWin32, TheDescriptorGrantsTheTokenUserAloneAndNamesMustBeNew) {
    // Fixed SIDs pin the exact text: P shuts out inherited entries, the single allow entry grants
    // GA to the user, and the label entry forbids reading and writing up.
    EXPECT_EQ(BuildOwnerOnlySddl(u"S-1-5-21-1-2-3-1001", u"S-1-16-8192"), u"D:P(A;;GA;;;S-1-5-21-1-2-3-1001)S:(ML;;NRNW;;;S-1-16-8192)");

    const OwnerOnlySecurity security = CreateOwnerOnlySecurity();
    ASSERT_TRUE(security.descriptor) << security.error;
    EXPECT_EQ(security.error, 0u);
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(security.descriptor.Get(), SDDL_REVISION_1,
                                                                      DACL_SECURITY_INFORMATION, &text, nullptr));
    const std::wstring dacl(text);
    ::LocalFree(text);
    const std::wstring user = TokenUserSid();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(dacl, L"D:P(A;;GA;;;" + user + L")");

    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.descriptor.Get(), FALSE};
    // The process id keeps test processes running at the same time from meeting on one name.
    const std::wstring name = L"Local\\VantrelOwnerOnlyTest." + std::to_wstring(::GetCurrentProcessId());
    // Has to stay open while the second creation is tried: a named object goes away with its last
    // handle, and the name would be new again.
    UniqueHandle mapping(CreateNewFileMapping(&attributes, 4096, (name + L".Mmf").c_str()));
    ASSERT_TRUE(mapping) << ::GetLastError();
    // Windows itself would hand back a handle to the existing object; the helper must return none
    // and leave the error code readable.
    EXPECT_FALSE(CreateNewFileMapping(&attributes, 4096, (name + L".Mmf").c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    UniqueHandle event(CreateNewEvent(&attributes, (name + L".Ready").c_str()));
    ASSERT_TRUE(event);
    EXPECT_FALSE(CreateNewEvent(&attributes, (name + L".Ready").c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace
}  // namespace vn::base
