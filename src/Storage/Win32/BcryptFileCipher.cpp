// The system's cryptography (CNG): PBKDF2 over an HMAC-SHA256 provider, AES in GCM chaining mode,
// SHA-256 and the system-preferred random generator. Providers and keys live for one call.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "Storage/Protection/FileCipher.h"

namespace vn::config {
namespace {

// NTSTATUS is signed with its severity in the top bits, so success and informational codes are
// zero or above, while warnings (0x8...) and errors (0xC...) come out negative and count as
// failure.
bool Ok(NTSTATUS status) { return status >= 0; }
constexpr NTSTATUS kAuthTagMismatch = static_cast<NTSTATUS>(0xC000A002L);

// Owns one algorithm handle. The constructor has no status to return, so a failed open shows as a
// null Get(), which has to be tested before the handle is used.
class Provider {
public:
    Provider(const wchar_t* algorithm, ULONG flags) {
        if (!Ok(::BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) handle_ = nullptr;
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    ~Provider() {
        if (handle_) ::BCryptCloseAlgorithmProvider(handle_, 0);
    }
    BCRYPT_ALG_HANDLE Get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Owns one key handle, null until MakeGcmKey fills it through Out(). Fill it once per object: a
// second handle written there would overwrite the first, which could then no longer be destroyed.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle_) ::BCryptDestroyKey(handle_);
    }
    BCRYPT_KEY_HANDLE* Out() { return &handle_; }
    BCRYPT_KEY_HANDLE Get() const { return handle_; }

private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// CNG declares even its input buffers as non-const pointers; the cast only satisfies those
// signatures and is meant for buffers the call reads.
PUCHAR Mutable(const unsigned char* bytes) { return const_cast<PUCHAR>(bytes); }

// An AES-256 key in GCM mode; false when the provider, the mode or the key could not be set up.
bool MakeGcmKey(const Provider& aes, std::span<const unsigned char, kAesKeySize> secret, Key& key) {
    if (!aes.Get()) return false;
    // The mode is set before the key is made, because a key takes over its provider's mode at
    // creation. The size is in bytes and counts the wide string's terminating zero.
    if (!Ok(::BCryptSetProperty(aes.Get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                sizeof(BCRYPT_CHAIN_MODE_GCM), 0)))
        return false;
    return Ok(::BCryptGenerateSymmetricKey(aes.Get(), key.Out(), nullptr, 0, Mutable(secret.data()),
                                           static_cast<ULONG>(secret.size()), 0));
}

// The result holds pointers, not copies, so nonce, additional data and tag must stay alive until
// the cipher call returns. Encryption writes the tag through pbTag; decryption reads the expected
// tag from it.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO ModeInfo(std::span<const unsigned char, kGcmNonceSize> nonce,
                                               std::span<const unsigned char> additionalData, unsigned char* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // Clears the structure and sets its size and version, so it must run before the fields are
    // filled.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = Mutable(nonce.data());
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbAuthData = additionalData.empty() ? nullptr : Mutable(additionalData.data());
    info.cbAuthData = static_cast<ULONG>(additionalData.size());
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(kGcmTagSize);
    return info;
}

class BcryptFileCipher final : public IFileCipher {
public:
    bool RandomBytes(std::span<unsigned char> out) override {
        return Ok(::BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    }

    bool DeriveKey(std::string_view passwordBytes, std::span<const unsigned char> salt, std::uint32_t iterations,
                   std::span<unsigned char> out) override {
        // PBKDF2 uses HMAC as its pseudo-random function, so a provider opened without this flag
        // would be refused.
        const Provider hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
        if (!hmac.Get()) return false;
        // A zero-length password is a valid input; the provider still wants a pointer.
        unsigned char none = 0;
        auto* password = passwordBytes.empty() ? &none : reinterpret_cast<PUCHAR>(const_cast<char*>(passwordBytes.data()));
        return Ok(::BCryptDeriveKeyPBKDF2(hmac.Get(), password, static_cast<ULONG>(passwordBytes.size()),
                                          Mutable(salt.data()), static_cast<ULONG>(salt.size()), iterations, out.data(),
                                          static_cast<ULONG>(out.size()), 0));
    }

    // The caller supplies the nonce and must never use one twice with the same key, since GCM's
    // guarantees fail then; a repeat is not detected here.
    bool Encrypt(std::span<const unsigned char, kAesKeySize> secret, std::span<const unsigned char, kGcmNonceSize> nonce,
                 std::span<const unsigned char> additionalData, std::span<const unsigned char> plain,
                 std::span<unsigned char> cipher, std::span<unsigned char, kGcmTagSize> tag) override {
        // GCM adds no padding and the tag has its own buffer, so 100 plain bytes need exactly 100
        // cipher bytes. Empty text is refused.
        if (cipher.size() != plain.size() || plain.empty()) return false;
        const Provider aes(BCRYPT_AES_ALGORITHM, 0);
        // Declared after the provider and therefore destroyed before it, so the key is gone when
        // its provider closes. Decrypt keeps the same order.
        Key key;
        if (!MakeGcmKey(aes, secret, key)) return false;
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = ModeInfo(nonce, additionalData, tag.data());
        ULONG written = 0;
        // The IV arguments stay empty because the nonce travels in info.
        const NTSTATUS status = ::BCryptEncrypt(key.Get(), Mutable(plain.data()), static_cast<ULONG>(plain.size()), &info,
                                                nullptr, 0, cipher.data(), static_cast<ULONG>(cipher.size()), &written, 0);
        return Ok(status) && written == plain.size();
    }

    // ProviderFailed covers what goes wrong before the decryption call, AuthenticationFailed a
    // failure of the call itself. Use the contents of plain only after Decrypted.
    CipherDecryptOutcome Decrypt(std::span<const unsigned char, kAesKeySize> secret,
                                 std::span<const unsigned char, kGcmNonceSize> nonce,
                                 std::span<const unsigned char> additionalData, std::span<const unsigned char> cipher,
                                 std::span<const unsigned char, kGcmTagSize> tag, std::span<unsigned char> plain) override {
        if (cipher.size() != plain.size() || cipher.empty()) return CipherDecryptOutcome::ProviderFailed;
        const Provider aes(BCRYPT_AES_ALGORITHM, 0);
        Key key;
        if (!MakeGcmKey(aes, secret, key)) return CipherDecryptOutcome::ProviderFailed;
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = ModeInfo(nonce, additionalData, Mutable(tag.data()));
        ULONG written = 0;
        const NTSTATUS status = ::BCryptDecrypt(key.Get(), Mutable(cipher.data()), static_cast<ULONG>(cipher.size()), &info,
                                                nullptr, 0, plain.data(), static_cast<ULONG>(plain.size()), &written, 0);
        // A tag mismatch is the wrong password or a damaged file; any other failure of the call on a
        // key that was made is the text being unusable as well, never a reason to try a plain read.
        if (status == kAuthTagMismatch || !Ok(status) || written != cipher.size())
            return CipherDecryptOutcome::AuthenticationFailed;
        return CipherDecryptOutcome::Decrypted;
    }

    std::optional<std::array<unsigned char, 32>> Sha256(std::string_view bytes) override {
        const Provider sha(BCRYPT_SHA256_ALGORITHM, 0);
        if (!sha.Get()) return std::nullopt;
        BCRYPT_HASH_HANDLE hash = nullptr;
        if (!Ok(::BCryptCreateHash(sha.Get(), &hash, nullptr, 0, nullptr, 0, 0))) return std::nullopt;
        std::array<unsigned char, 32> digest{};
        bool ok = true;
        // Hashed in pieces: a length above ULONG's range cannot be handed over at once.
        constexpr std::size_t kPiece = 1u << 30;
        // For 2.5 GiB the pieces are 1, 1 and 0.5 GiB. Empty input skips the loop and still yields
        // a digest, that of zero bytes.
        for (std::size_t at = 0; ok && at < bytes.size(); at += kPiece) {
            const std::size_t length = std::min(kPiece, bytes.size() - at);
            ok = Ok(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                                     static_cast<ULONG>(length), 0));
        }
        // Skipped once a piece has failed; the hash handle is destroyed on either path before the
        // result is returned.
        ok = ok && Ok(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
        ::BCryptDestroyHash(hash);
        if (!ok) return std::nullopt;
        return digest;
    }
};

}  // namespace

// One shared instance, built on the first call and alive until the program exits. It has no data
// members, so callers share no state through it.
IFileCipher& SystemFileCipher() {
    static BcryptFileCipher cipher;
    return cipher;
}

}  // namespace vn::config
