/*
 * Wraps the Win32 power-request functions in free functions and hands them out as one table of
 * pointers. A request travels between them as an untyped pointer, with null standing for a failed
 * creation.
 */
#include "App/Win32/KeepAwakePowerCalls.h"

#include <windows.h>

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Win32/WideText.h"

namespace vn::app {
namespace {

void* Create(std::u16string_view reason) {
    std::wstring text = base::ToWide(reason);
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = text.data();
    HANDLE request = ::PowerCreateRequest(&context);
    // PowerCreateRequest reports failure as INVALID_HANDLE_VALUE and not as null; mapping it here
    // leaves callers a single null test.
    return request == INVALID_HANDLE_VALUE ? nullptr : request;
}

bool Set(void* request, int type) { return ::PowerSetRequest(request, static_cast<POWER_REQUEST_TYPE>(type)) != FALSE; }
bool Clear(void* request, int type) {
    return ::PowerClearRequest(request, static_cast<POWER_REQUEST_TYPE>(type)) != FALSE;
}
void Close(void* request) { ::CloseHandle(request); }

std::u16string Reason() {
    std::u16string text = base::LoadLocalizedString(base::StringId::KeepAwakeReason);
    if (text.empty()) text = u"Vantrel: a script asked to keep the computer awake (SystemKeepAwake).";
    // At most 255 UTF-16 units are kept; a shorter text comes back whole.
    return text.substr(0, 255);
}

}  // namespace

KeepAwakePowerCalls WindowsKeepAwakePowerCalls() { return {&Create, &Set, &Clear, &Close, &Reason}; }

}  // namespace vn::app
