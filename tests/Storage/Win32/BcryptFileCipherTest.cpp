// The system's cryptography as the protected files use it, against published vectors.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Storage/Protection/FileCipher.h"
#include "Storage/Protection/MemoryProtection.h"

namespace vn::config {
namespace {

// Reads the digits in pairs, each parsed in base 16, so "cafe" becomes the two bytes 0xca and
// 0xfe. The `i + 1` bound drops a last digit without a partner, and an empty text gives an empty
// vector.
std::vector<unsigned char> Hex(std::string_view hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

TEST(BcryptFileCipher, Pbkdf2MatchesTheRfc7914Vectors) {
    const struct {
        const char* password;
        const char* salt;
        std::uint32_t iterations;
        const char* expected;
    } kCases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.password);
        const std::string salt = c.salt;
        // The expected strings hold 128 digits, so the comparison below needs exactly 64 derived
        // bytes.
        std::vector<unsigned char> out(64);
        // The salt goes in with its own length and no terminating zero: "salt" is four bytes. The
        // span points into the local string, which has to outlive the call.
        ASSERT_TRUE(SystemFileCipher().DeriveKey(c.password, std::span(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()),
                                                 c.iterations, out));
        EXPECT_EQ(out, Hex(c.expected));
    }
}

// Each field carries its intact value as a default, so a freshly made GcmCase is a correct set
// that a test can damage in one place. The 60-byte plaintext is three whole 16-byte blocks and 12
// bytes more, which covers a partial last block; the 20 bytes of associated data are no whole
// number of blocks either.
struct GcmCase {
    std::vector<unsigned char> key = Hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    std::vector<unsigned char> nonce = Hex("cafebabefacedbaddecaf888");
    std::vector<unsigned char> aad = Hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    std::vector<unsigned char> plain = Hex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    std::vector<unsigned char> cipher = Hex(
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662");
    std::vector<unsigned char> tag = Hex("76fc6ece0f4e1768cddf8853bb2d551b");

    // The fixed-size spans are built from a pointer and a constant, so key, nonce and tag must
    // hold at least that many bytes. The caller sizes `out` beforehand to the length of the
    // ciphertext, which in GCM equals that of the plaintext.
    CipherDecryptOutcome Decrypt(std::vector<unsigned char>& out) const {
        return SystemFileCipher().Decrypt(std::span<const unsigned char, kAesKeySize>(key.data(), kAesKeySize),
                                          std::span<const unsigned char, kGcmNonceSize>(nonce.data(), kGcmNonceSize), aad,
                                          cipher, std::span<const unsigned char, kGcmTagSize>(tag.data(), kGcmTagSize), out);
    }
};

TEST(BcryptFileCipher, AesGcmMatchesTheNistCaseAndEveryFlippedByteFails) {
    GcmCase gcm;
    std::vector<unsigned char> cipher(gcm.plain.size());
    std::array<unsigned char, kGcmTagSize> tag{};
    ASSERT_TRUE(SystemFileCipher().Encrypt(std::span<const unsigned char, kAesKeySize>(gcm.key.data(), kAesKeySize),
                                           std::span<const unsigned char, kGcmNonceSize>(gcm.nonce.data(), kGcmNonceSize),
                                           gcm.aad, gcm.plain, cipher, tag));
    // Ciphertext and tag are compared with the published values before anything is decrypted; a
    // round trip alone would also pass for a cipher that is wrong the same way in both directions.
    EXPECT_EQ(cipher, gcm.cipher);
    EXPECT_EQ(std::vector<unsigned char>(tag.begin(), tag.end()), gcm.tag);

    std::vector<unsigned char> plain(gcm.cipher.size());
    ASSERT_EQ(gcm.Decrypt(plain), CipherDecryptOutcome::Decrypted);
    EXPECT_EQ(plain, gcm.plain);

    // All four fields have the same type, so one pointer-to-member loop reaches them. The
    // associated data and the nonce are not part of the ciphertext, yet a change to either must
    // fail the tag check too.
    for (auto member : {&GcmCase::cipher, &GcmCase::tag, &GcmCase::aad, &GcmCase::nonce}) {
        // A new case on every pass keeps the damage to one field. The XOR flips the lowest bit of
        // its first byte: the nonce's 0xca becomes 0xcb.
        GcmCase damaged;
        (damaged.*member)[0] ^= 0x01;
        EXPECT_EQ(damaged.Decrypt(plain), CipherDecryptOutcome::AuthenticationFailed);
    }
}

TEST(BcryptFileCipher, RandomBytesAndSha256) {
    std::array<unsigned char, 32> first{}, second{};
    ASSERT_TRUE(SystemFileCipher().RandomBytes(first));
    ASSERT_TRUE(SystemFileCipher().RandomBytes(second));
    // Both arrays start as zeros, so a call that reported success without writing would leave them
    // equal. Two real draws of 32 bytes match with a chance of 1 in 2^256.
    EXPECT_NE(first, second);
    const auto digest = SystemFileCipher().Sha256("abc");
    ASSERT_TRUE(digest);
    EXPECT_EQ(std::vector<unsigned char>(digest->begin(), digest->end()),
              Hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// The system call under Wine returns success but leaves the bytes as they are, and takes any size: only
// the round trip is checked, and the 16-byte rule is the program's own.
TEST(MemoryProtection, RoundTripsAndRefusesPartialBlocks) {
    std::array<unsigned char, 32> block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i);
    // Protecting works on the block in place, so the copy has to be taken first.
    const auto original = block;
    ASSERT_TRUE(ProtectProcessMemory(block));
    ASSERT_TRUE(UnprotectProcessMemory(block));
    EXPECT_EQ(block, original);
    // 15 is one byte short of a block. The empty span is refused as well, although zero is a
    // multiple of 16.
    std::array<unsigned char, 15> partial{};
    EXPECT_FALSE(ProtectProcessMemory(partial));
    EXPECT_FALSE(ProtectProcessMemory(std::span<unsigned char>()));
}

}  // namespace
}  // namespace vn::config
