/*
 * Keeps a password encrypted in process memory and overwrites clear text once it is done with. The
 * constructor pads the UTF-16 units into a heap block and encrypts that block in place; Reveal
 * decrypts a scratch copy, so the stored block stays encrypted and can be revealed again. The
 * wipes share one byte loop, and the blob, its size and the length are set and cleared together.
 */
#include "Storage/SecurePasswordBuffer.h"

#include <cstring>
#include <limits>
#include <span>

#include "Storage/Protection/MemoryProtection.h"

namespace vn::config {
namespace {

// The volatile pointer makes each store observable, so the compiler can't drop the loop as it may
// drop a plain memset on memory that is never read again.
void WipeRaw(void* data, std::size_t size) noexcept {
    volatile unsigned char* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace

// Growing to the capacity writes zeros over the characters a shortened or moved text left behind; the
// characters in use are then zeroed one by one.
void WipeText(std::u16string& text) noexcept {
    text.resize(text.capacity());
    WipeRaw(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void WipeBytes(std::string& bytes) noexcept {
    bytes.resize(bytes.capacity());
    WipeRaw(bytes.data(), bytes.size());
    bytes.clear();
}

void FreeText(std::u16string& text) noexcept {
    WipeText(text);
    text.shrink_to_fit();
    WipeText(text);  // a short text now sits in the object's own buffer
}

void MoveText(std::u16string& target, std::u16string& source) noexcept {
    WipeText(target);
    // This copies instead of moving, so the source keeps its characters in its own storage, where
    // the next line can wipe them. The target was wiped first because assign may release its old
    // storage.
    target.assign(source);
    WipeText(source);
}

SecurePasswordBuffer::SecurePasswordBuffer(std::u16string_view password) {
    if (password.empty()) return;
    const std::uint64_t bytes = static_cast<std::uint64_t>(password.size()) * 2;
    // Rounds up to whole blocks: with 16-byte blocks, 9 characters take 18 bytes and give (18 +
    // 15) / 16 * 16 = 32.
    const std::uint64_t rounded = (bytes + kMemoryProtectionBlock - 1) / kMemoryProtectionBlock * kMemoryProtectionBlock;
    if (rounded > std::numeric_limits<std::uint32_t>::max()) return;
    auto blob = std::make_unique<unsigned char[]>(rounded);  // zero-filled
    std::memcpy(blob.get(), password.data(), bytes);
    if (!ProtectProcessMemory(std::span(blob.get(), rounded))) {
        WipeRaw(blob.get(), rounded);
        return;
    }
    blob_ = std::move(blob);
    blobSize_ = static_cast<std::uint32_t>(rounded);
    length_ = password.size();
}

SecurePasswordBuffer::SecurePasswordBuffer(SecurePasswordBuffer&& other) noexcept
    : blob_(std::move(other.blob_)), blobSize_(other.blobSize_), length_(other.length_) {
    other.blobSize_ = 0;
    other.length_ = 0;
}

SecurePasswordBuffer& SecurePasswordBuffer::operator=(SecurePasswordBuffer&& other) noexcept {
    if (this == &other) return *this;
    Release();
    blob_ = std::move(other.blob_);
    blobSize_ = other.blobSize_;
    length_ = other.length_;
    other.blobSize_ = 0;
    other.length_ = 0;
    return *this;
}

SecurePasswordBuffer::~SecurePasswordBuffer() { Release(); }

void SecurePasswordBuffer::Release() noexcept {
    if (blob_) WipeRaw(blob_.get(), blobSize_);
    blob_.reset();
    blobSize_ = 0;
    length_ = 0;
}

std::u16string SecurePasswordBuffer::Reveal() const {
    if (!blob_ || length_ == 0) return {};
    auto copy = std::make_unique<unsigned char[]>(blobSize_);
    std::memcpy(copy.get(), blob_.get(), blobSize_);
    std::u16string text;
    if (UnprotectProcessMemory(std::span(copy.get(), blobSize_))) {
        text.resize(length_);
        std::memcpy(text.data(), copy.get(), length_ * sizeof(char16_t));
    }
    WipeRaw(copy.get(), blobSize_);
    return text;
}

}  // namespace vn::config
