// A case that ends with a modifier key down leaves it down for every later case of its program on that
// desktop: the program's next start asks whether to start in Safe Mode (Ctrl held) and shows no main
// window, and typed text comes out changed. After each case the listener names the case that left one
// down, on the program's output, and lets the keys go, so that the next case starts as on a fresh desktop.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vn::testing {
namespace {

struct ModifierKey {
    WORD virtualKey;
    const char* name;
};
constexpr ModifierKey kModifierKeys[] = {{VK_LCONTROL, "left Ctrl"}, {VK_RCONTROL, "right Ctrl"},
                                         {VK_LSHIFT, "left Shift"},  {VK_RSHIFT, "right Shift"},
                                         {VK_LMENU, "left Alt"},     {VK_RMENU, "right Alt"},
                                         {VK_LWIN, "left Win"},      {VK_RWIN, "right Win"}};

class KeysLeftDown final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        std::vector<INPUT> releases;
        std::string names;
        for (const ModifierKey& key : kModifierKeys) {
            if ((::GetAsyncKeyState(key.virtualKey) & 0x8000) == 0) continue;
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key.virtualKey;
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            releases.push_back(input);
            names += names.empty() ? key.name : std::string(", ") + key.name;
        }
        if (releases.empty()) return;
        std::fprintf(stderr, "[ KEY DOWN ] %s.%s ended with %s held down: let go for the next case\n",
                     info.test_suite_name(), info.name(), names.c_str());
        std::fflush(stderr);
        ::SendInput(static_cast<UINT>(releases.size()), releases.data(), sizeof(INPUT));
    }
};

// Not in a copy of the program that a case started to play its other process (StartSelfAsChild): the
// case that started it may hold keys on purpose meanwhile.
const bool registered = [] {
    if (::GetEnvironmentVariableW(L"VN_TEST_CHILD", nullptr, 0) == 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new KeysLeftDown);
    return true;
}();

}  // namespace
}  // namespace vn::testing
