#pragma once
// The texts that scripts attach to windows. A window property holds only a pointer-sized number, so a
// text lives here and the window property holds a token naming it; the text is read back only while
// the property still holds that token (another program may have changed it since). Integer
// properties live in the window itself; the store only remembers that a script set one, so that the
// program can take it off again when it exits.
//
// The window calls made on behalf of a record (SetPropW, GetPropW, RemovePropW) run under the store's
// lock, so the token written and the record kept can never be split by another run: a text another
// run stores in between is never dropped after it was reported stored.
//
// Thread: any run thread, several at once; one non-recursive lock guards records and token counter.
// One store per process, made on first use (so usable from any static initialisation: mingw's
// std::mutex cannot be constant-initialised), never moved.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Builtins/Window/WindowSystem.h"

namespace vn::scripting {

struct WindowPropertyRecord {
    WindowHandle window = WindowHandle::Null;
    std::u16string name;                 // compared exactly, unit by unit
    std::optional<std::u16string> text;  // absent for a property a script set as an integer
    std::uint64_t token = 0;             // for a text, the value written into the window property
    std::uintptr_t integerValue = 0;     // for an integer, the value the script set
};

enum class [[nodiscard]] PropertyStoreOutcome : int { Stored = 0, Full = 1, SetFailed = 2 };

class WindowPropertyStore {
public:
    static constexpr std::size_t kMaxTexts = 512;

    WindowPropertyStore() = default;
    WindowPropertyStore(const WindowPropertyStore&) = delete;
    WindowPropertyStore& operator=(const WindowPropertyStore&) = delete;

    PropertyStoreOutcome SetWindowPropertyValue(IWindowSystem& system, WindowHandle window, std::u16string_view name,
                                                std::u16string_view text);
    // The text of a text property still intact; a record whose property changed is dropped here.
    std::optional<std::u16string> GetWindowPropertyValue(IWindowSystem& system, WindowHandle window,
                                                         std::u16string_view name);
    // Sets the window property to an integer (SetPropW) and, when that worked, records it in place of
    // any text. False when SetPropW refused.
    bool SetIntegerProperty(IWindowSystem& system, WindowHandle window, std::u16string_view name, std::uintptr_t value);
    // RemovePropW, then the record dropped; the removed value (0 when there was none).
    std::uintptr_t RemoveProperty(IWindowSystem& system, WindowHandle window, std::u16string_view name);
    // At exit: every property a script set on a window that still exists is removed, a text one only
    // while it still holds its token and an integer one only while it still holds its value; then the
    // store is emptied.
    void RemoveScriptWindowProperties(IWindowSystem& system);

    std::size_t RecordCount();
    std::size_t TextCount();

private:
    // Lock held by the caller.
    void ForgetWindowPropertyText(IWindowSystem& system, WindowHandle window, std::u16string_view name,
                                  std::uintptr_t value);
    void PruneWindowPropertyStore(IWindowSystem& system);
    std::vector<WindowPropertyRecord>::iterator Find(WindowHandle window, std::u16string_view name);
    std::size_t CountTexts() const;

    std::mutex lock_;
    std::vector<WindowPropertyRecord> records_;
    std::uint64_t nextToken_ = 1;
};

WindowPropertyStore& ProcessWindowPropertyStore();

}  // namespace vn::scripting
