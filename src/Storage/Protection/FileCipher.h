#pragma once
// The cryptography behind protected files: PBKDF2-HMAC-SHA256, AES-256-GCM, SHA-256 and a cryptographic
// random source. The program uses the system's providers (Win32/BcryptFileCipher.cpp); the native build
// of the tests has a stand-in with the same shapes (Native/StandInFileCipher.cpp) that protects nothing.
//
// Thread: any; every call opens and closes its own providers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vn::config {

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

enum class CipherDecryptOutcome : std::uint8_t {
    Decrypted,
    AuthenticationFailed,  // the tag does not match: wrong key, or a damaged text, tag, nonce or AAD
    ProviderFailed,        // the provider or the key could not be set up
};

class IFileCipher {
public:
    virtual ~IFileCipher() = default;
    virtual bool RandomBytes(std::span<unsigned char> out) = 0;
    // PBKDF2 with HMAC-SHA256 over the password bytes; fills the whole output.
    virtual bool DeriveKey(std::string_view passwordBytes, std::span<const unsigned char> salt, std::uint32_t iterations,
                           std::span<unsigned char> out) = 0;
    // AES-256-GCM in one call; the cipher text has the plain text's length.
    virtual bool Encrypt(std::span<const unsigned char, kAesKeySize> key, std::span<const unsigned char, kGcmNonceSize> nonce,
                         std::span<const unsigned char> additionalData, std::span<const unsigned char> plain,
                         std::span<unsigned char> cipher, std::span<unsigned char, kGcmTagSize> tag) = 0;
    virtual CipherDecryptOutcome Decrypt(std::span<const unsigned char, kAesKeySize> key,
                                         std::span<const unsigned char, kGcmNonceSize> nonce,
                                         std::span<const unsigned char> additionalData,
                                         std::span<const unsigned char> cipher,
                                         std::span<const unsigned char, kGcmTagSize> tag,
                                         std::span<unsigned char> plain) = 0;
    virtual std::optional<std::array<unsigned char, 32>> Sha256(std::string_view bytes) = 0;
};

// The cipher of this build.
IFileCipher& SystemFileCipher();

}  // namespace vn::config
