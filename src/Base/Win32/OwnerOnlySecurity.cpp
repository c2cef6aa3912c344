/*
 * Builds a security descriptor from the process's own token and creates named kernel objects that
 * must not exist yet. CreateOwnerOnlySecurity reads the user and integrity SIDs, turns them into
 * text, has BuildOwnerOnlySddl form the descriptor string and converts that; a failing step
 * returns early with an error and no descriptor. The two creation functions take ready security
 * attributes from their caller.
 */
#include "Base/Win32/OwnerOnlySecurity.h"

#include <sddl.h>

#include <string>
#include <vector>

#include "Base/Security/OwnerOnlySddl.h"
#include "Base/Win32/WideText.h"

namespace vn::base {
namespace {

// The token's information of one class, or empty with the last error set.
std::vector<unsigned char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    // Asked twice: the first call has no buffer and only reports the size needed.
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, kind, buffer.data(), size, &size)) return {};
    return buffer;
}

bool SidText(PSID sid, std::u16string& text) {
    wchar_t* converted = nullptr;
    if (!::ConvertSidToStringSidW(sid, &converted)) return false;
    // The text is copied before the system's buffer is freed.
    text = AsUtf16(converted);
    ::LocalFree(converted);
    return true;
}

constexpr DWORD kMaxIntegritySidBytes = 68;

}  // namespace

OwnerOnlySecurity CreateOwnerOnlySecurity() {
    OwnerOnlySecurity result;
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        result.error = ::GetLastError();
        return result;
    }
    UniqueHandle token(rawToken);
    const std::vector<unsigned char> user = TokenInformation(token.Get(), TokenUser);
    const std::vector<unsigned char> label = TokenInformation(token.Get(), TokenIntegrityLevel);
    if (user.empty() || label.empty()) {
        // An error of 0 would read as success, so a missing code is replaced.
        result.error = ::GetLastError() != 0 ? ::GetLastError() : ERROR_INVALID_SID;
        return result;
    }
    // Both SIDs point into the user and label buffers, which must outlive their use below.
    PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    PSID integritySid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    if (!::IsValidSid(userSid) || !::IsValidSid(integritySid) || ::GetLengthSid(integritySid) > kMaxIntegritySidBytes) {
        result.error = ERROR_INVALID_SID;
        return result;
    }
    std::u16string userText;
    std::u16string integrityText;
    if (!SidText(userSid, userText) || !SidText(integritySid, integrityText)) {
        result.error = ::GetLastError();
        return result;
    }
    const std::u16string sddl = BuildOwnerOnlySddl(userText, integrityText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(AsWide(sddl), SDDL_REVISION_1, &descriptor, nullptr)) {
        result.error = ::GetLastError();
        return result;
    }
    result.descriptor.Reset(descriptor);
    return result;
}

HANDLE CreateNewFileMapping(SECURITY_ATTRIBUTES* attributes, std::size_t size, const wchar_t* name) {
    // Widened first, as shifting a 32-bit size by 32 would be undefined. 5 GiB splits into high 1
    // and low 0x40000000.
    const auto wide = static_cast<unsigned long long>(size);
    ::SetLastError(0);
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, attributes, PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                                          static_cast<DWORD>(wide), name);
    // For a name in use the call succeeds and opens the existing object; the last error, cleared
    // beforehand, is the only sign. It is set again after CloseHandle, which may change it.
    if (mapping && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mapping);
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    return mapping;
}

HANDLE CreateNewEvent(SECURITY_ATTRIBUTES* attributes, const wchar_t* name) {
    ::SetLastError(0);
    HANDLE event = ::CreateEventW(attributes, FALSE, FALSE, name);
    // An existing event would keep its own security and state, ignoring the arguments given here.
    if (event && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(event);
        ::SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    return event;
}

}  // namespace vn::base
