#pragma once
// A password held as UTF-16 text whose characters are overwritten with zeros before its storage is
// released, on destruction and when it is moved from (moving empties the source). Move-only, so a copy
// never lingers unwiped. Short texts live inside the string object itself, so the wipe covers the
// object's own buffer as well as a heap one.
#include <string>
#include <string_view>

namespace vn::config {

// Overwrites every character of the text with zero in a way the compiler may not drop, then empties it.
void WipeText(std::u16string& text) noexcept;
void WipeBytes(std::string& bytes) noexcept;

class SecurePasswordBuffer {
public:
    SecurePasswordBuffer() = default;
    explicit SecurePasswordBuffer(std::u16string_view password);
    SecurePasswordBuffer(SecurePasswordBuffer&& other) noexcept;
    SecurePasswordBuffer& operator=(SecurePasswordBuffer&& other) noexcept;
    SecurePasswordBuffer(const SecurePasswordBuffer&) = delete;
    SecurePasswordBuffer& operator=(const SecurePasswordBuffer&) = delete;
    ~SecurePasswordBuffer();

    std::u16string_view View() const noexcept { return text_; }
    bool Empty() const noexcept { return text_.empty(); }

private:
    std::u16string text_;
};

}  // namespace vn::config
