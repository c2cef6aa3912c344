#pragma once
// A password held in memory encrypted for this process: the clear text exists only in the short-lived
// copy Reveal returns. The blob holds the UTF-16 code units zero-padded to a multiple of 16 bytes and
// encrypted in place; it is zeroed over its whole size before it is released (destruction, a move over
// it). Move-only, so a copy never lingers; a moved-from buffer is empty. Sharing is a shared pointer to a
// const buffer (Reveal does not change it).
//
// A failed protection leaves the buffer empty and a failed unprotection reveals an empty text: callers
// treat both as "no password".
// Thread: one user at a time, or shared read-only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vn::config {

// Overwrites every character of the text, up to its capacity (a moved short text leaves its characters
// there), in a way the compiler may not drop, then empties it.
void WipeText(std::u16string& text) noexcept;
void WipeBytes(std::string& bytes) noexcept;
// Wipes and releases the storage too.
void FreeText(std::u16string& text) noexcept;
// Moves the secret into target (whose old text is wiped) and wipes what the move left in source.
void MoveText(std::u16string& target, std::u16string& source) noexcept;

// Zeroes the text when the scope ends, whatever the way out.
class ScopedWipe {
public:
    explicit ScopedWipe(std::u16string& text) : text_(&text) {}
    explicit ScopedWipe(std::string& bytes) : bytes_(&bytes) {}
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;
    ~ScopedWipe() {
        if (text_) WipeText(*text_);
        if (bytes_) WipeBytes(*bytes_);
    }

private:
    std::u16string* text_ = nullptr;
    std::string* bytes_ = nullptr;
};

class SecurePasswordBuffer {
public:
    SecurePasswordBuffer() = default;
    explicit SecurePasswordBuffer(std::u16string_view password);
    SecurePasswordBuffer(SecurePasswordBuffer&& other) noexcept;
    SecurePasswordBuffer& operator=(SecurePasswordBuffer&& other) noexcept;
    SecurePasswordBuffer(const SecurePasswordBuffer&) = delete;
    SecurePasswordBuffer& operator=(const SecurePasswordBuffer&) = delete;
    ~SecurePasswordBuffer();

    // The clear text; empty for an empty buffer or when unprotection fails. The caller wipes it.
    std::u16string Reveal() const;
    bool Empty() const noexcept { return length_ == 0; }
    std::uint64_t Length() const noexcept { return length_; }
    std::uint32_t BlobSize() const noexcept { return blobSize_; }

private:
    void Release() noexcept;

    std::unique_ptr<unsigned char[]> blob_;
    std::uint32_t blobSize_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace vn::config
