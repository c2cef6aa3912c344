#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {

void WipeText(std::u16string& text) noexcept {
    volatile char16_t* units = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) units[i] = 0;
    text.clear();
}

void WipeBytes(std::string& bytes) noexcept {
    volatile char* data = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = 0;
    bytes.clear();
}

SecurePasswordBuffer::SecurePasswordBuffer(std::u16string_view password) : text_(password) {}

// The text is copied and the source wiped rather than moved: a moved short string leaves its characters
// behind in the source object's own buffer.
SecurePasswordBuffer::SecurePasswordBuffer(SecurePasswordBuffer&& other) noexcept {
    text_.assign(other.text_);
    WipeText(other.text_);
}

SecurePasswordBuffer& SecurePasswordBuffer::operator=(SecurePasswordBuffer&& other) noexcept {
    if (this == &other) return *this;
    WipeText(text_);
    text_.assign(other.text_);
    WipeText(other.text_);
    return *this;
}

SecurePasswordBuffer::~SecurePasswordBuffer() { WipeText(text_); }

}  // namespace vn::config
