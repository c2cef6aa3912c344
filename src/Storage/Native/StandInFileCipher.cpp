// The native build's stand-in for the system cryptography: the same shapes and failure behaviour
// (a wrong key or any changed byte of text, tag, nonce or additional data fails the check), with cheap
// keyed mixing in place of PBKDF2, AES-GCM and SHA-256. It protects nothing; the program uses the
// system's providers, which the Windows tests check against published vectors.
#include <cstring>
#include <random>

#include "Storage/Protection/FileCipher.h"

namespace vn::config {
namespace {

// Folds one value into the running state. The old state takes part in every step, so the order of
// the calls matters as well as the values.
std::uint64_t Mix(std::uint64_t state, std::uint64_t value) {
    state ^= value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
    state ^= state >> 33;
    state *= 0xFF51AFD7ED558CCDull;
    state ^= state >> 33;
    return state;
}

// The length goes in before the bytes, so the border between neighbouring fields counts: "ab" then
// "c" is mixed as 2, a, b, 1, c, while "a" then "bc" is mixed as 1, a, 2, b, c.
std::uint64_t MixBytes(std::uint64_t state, std::span<const unsigned char> bytes) {
    state = Mix(state, bytes.size());
    for (unsigned char byte : bytes) state = Mix(state, byte);
    return state;
}

void Fill(std::uint64_t seed, std::span<unsigned char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        seed = Mix(seed, i);
        out[i] = static_cast<unsigned char>(seed);
    }
}

// Depends on key and nonce alone, so Decrypt arrives at the same seed as Encrypt without anything
// else being passed along.
std::uint64_t Seed(std::span<const unsigned char, kAesKeySize> key, std::span<const unsigned char, kGcmNonceSize> nonce) {
    return MixBytes(MixBytes(17, key), nonce);
}

// Computed over the cipher text, not the plain text, which lets Decrypt check it before it
// produces any output. The extra constant starts the tag from another state than the one Stream
// uses.
void Tag(std::uint64_t seed, std::span<const unsigned char> additionalData, std::span<const unsigned char> cipher,
         std::span<unsigned char, kGcmTagSize> tag) {
    Fill(MixBytes(MixBytes(Mix(seed, 0x7A67), additionalData), cipher), tag);
}

class StandInFileCipher final : public IFileCipher {
public:
    bool RandomBytes(std::span<unsigned char> out) override {
        std::random_device device;
        for (auto& byte : out) byte = static_cast<unsigned char>(device());
        return true;
    }
    bool DeriveKey(std::string_view passwordBytes, std::span<const unsigned char> salt, std::uint32_t iterations,
                   std::span<unsigned char> out) override {
        if (iterations == 0) return false;
        const auto* password = reinterpret_cast<const unsigned char*>(passwordBytes.data());
        // The iteration count is mixed in once as a value, not run as a loop: another count gives
        // another key, but a high count takes no longer.
        Fill(Mix(MixBytes(MixBytes(3, std::span(password, passwordBytes.size())), salt), iterations), out);
        return true;
    }
    bool Encrypt(std::span<const unsigned char, kAesKeySize> key, std::span<const unsigned char, kGcmNonceSize> nonce,
                 std::span<const unsigned char> additionalData, std::span<const unsigned char> plain,
                 std::span<unsigned char> cipher, std::span<unsigned char, kGcmTagSize> tag) override {
        if (cipher.size() != plain.size()) return false;
        const std::uint64_t seed = Seed(key, nonce);
        // Must run before Tag, which reads the finished cipher text.
        Stream(seed, plain, cipher);
        Tag(seed, additionalData, cipher, tag);
        return true;
    }
    CipherDecryptOutcome Decrypt(std::span<const unsigned char, kAesKeySize> key,
                                 std::span<const unsigned char, kGcmNonceSize> nonce,
                                 std::span<const unsigned char> additionalData, std::span<const unsigned char> cipher,
                                 std::span<const unsigned char, kGcmTagSize> tag, std::span<unsigned char> plain) override {
        if (cipher.size() != plain.size()) return CipherDecryptOutcome::ProviderFailed;
        const std::uint64_t seed = Seed(key, nonce);
        std::array<unsigned char, kGcmTagSize> expected{};
        Tag(seed, additionalData, cipher, expected);
        // Compared before Stream runs, so a failed check leaves the caller's plain buffer
        // unwritten.
        if (std::memcmp(expected.data(), tag.data(), kGcmTagSize) != 0) return CipherDecryptOutcome::AuthenticationFailed;
        Stream(seed, cipher, plain);
        return CipherDecryptOutcome::Decrypted;
    }
    std::optional<std::array<unsigned char, 32>> Sha256(std::string_view bytes) override {
        std::array<unsigned char, 32> digest{};
        Fill(MixBytes(5, std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())), digest);
        return digest;
    }

private:
    // XOR with a key stream is its own inverse, so this one function serves both directions. The
    // caller has already made sure that out is as long as in.
    static void Stream(std::uint64_t seed, std::span<const unsigned char> in, std::span<unsigned char> out) {
        std::uint64_t state = seed;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (i % 8 == 0) state = Mix(state, i);
            // Each mixed state serves eight bytes, lowest first: byte 10 uses the state made at
            // index 8, shifted right by 16.
            out[i] = static_cast<unsigned char>(in[i] ^ (state >> (8 * (i % 8))));
        }
    }
};

}  // namespace

// One object is shared by all callers; it has no fields, so concurrent calls have no state in
// common.
IFileCipher& SystemFileCipher() {
    static StandInFileCipher cipher;
    return cipher;
}

}  // namespace vn::config
