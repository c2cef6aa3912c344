/*
 * Pins down an encrypted file format and the functions that write, recognise and read it, from
 * single header bytes up to the reader that takes plain and protected text alike. Most tests write
 * a file into a scratch folder of their own, read it back, and then change its bytes, its header
 * or the password to see which result comes out. The results matter as much as the text: a foreign
 * file, an unsupported version and a failed authentication must stay distinguishable. Iteration
 * counts are kept low wherever the count itself is not under test.
 */
#include "Storage/Protection/ProtectedFile.h"

#include <gtest/gtest.h>

#include <functional>

#include "Storage/Protection/ProtectionTestSupport.h"

namespace vn::config {
namespace {

using testing::kTestIterations;
using testing::ScratchFolder;

// A valid file's bytes with one header field changed.
std::string WithHeader(std::string file, const std::function<void(ProtectedFileHeader&)>& change) {
    // Only the header is decoded, changed and put back; the body and the stored tag stay as they
    // were. A changed field that feeds the key derivation therefore shows up as a failed
    // authentication.
    ProtectedFileHeader header = ProtectedFileHeader::Decode(file);
    change(header);
    const auto encoded = header.Encode();
    file.replace(0, kProtectedHeaderSize, reinterpret_cast<const char*>(encoded.data()), encoded.size());
    return file;
}

// Marks the first or last byte of each field, so a shifted field or a swapped byte order fails at
// a known offset. The layout that follows: 8 magic bytes, versions from 8, iterations at 16 to 19,
// salt at 20 to 35, nonce at 36 to 47, tag at 48 to 63.
TEST(ProtectedFile, HeaderRoundTripsLittleEndian) {
    ProtectedFileHeader header;
    header.iterations = 0x01020304;
    header.salt[0] = 0xAA;
    header.nonce[11] = 0xBB;
    header.tag[15] = 0xCC;
    const auto bytes = header.Encode();
    EXPECT_EQ(bytes[0], 0x8F);
    EXPECT_EQ(bytes[7], 0x0A);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 0);
    // Little-endian puts the lowest byte first: 0x01020304 is stored as 04 03 02 01, so byte 16 is
    // 0x04 and byte 19 is 0x01.
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[19], 0x01);
    EXPECT_EQ(bytes[20], 0xAA);
    EXPECT_EQ(bytes[47], 0xBB);
    EXPECT_EQ(bytes[63], 0xCC);
    const ProtectedFileHeader back =
        ProtectedFileHeader::Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    EXPECT_EQ(back.iterations, header.iterations);
    EXPECT_EQ(back.salt, header.salt);
    EXPECT_EQ(back.tag, header.tag);
}

TEST(ProtectedFile, WrittenFileDecryptsAndTwoWritesDiffer) {
    ScratchFolder folder;
    const std::u16string path = folder.Path("config.toml");
    ASSERT_EQ(WriteProtectedFile(path, "secret = 1\n", u"pässword", kTestIterations), ProtectedWriteResult::Written);
    const std::string first = folder.Read("config.toml");
    EXPECT_TRUE(IsProtectedFile(path));
    // The cipher text is as long as the plain text: "secret = 1\n" has 11 bytes, so the file has
    // 64 + 11 = 75.
    EXPECT_EQ(first.size(), kProtectedHeaderSize + 11);
    std::string plain = "old";
    std::uint32_t iterations = 0;
    EXPECT_EQ(ReadProtectedFile(path, u"pässword", plain, &iterations), ProtectedReadResult::Decrypted);
    EXPECT_EQ(plain, "secret = 1\n");
    EXPECT_EQ(iterations, kTestIterations);
    ASSERT_EQ(WriteProtectedFile(path, "secret = 1\n", u"pässword", kTestIterations), ProtectedWriteResult::Written);
    // The same text, password and count must still give other bytes, so equal contents cannot be
    // recognised by comparing two files.
    EXPECT_NE(folder.Read("config.toml"), first);
    // The password differs only in the case of its first letter. A failed read must also leave the
    // caller's string alone, which the preset value shows.
    plain = "untouched";
    EXPECT_EQ(ReadProtectedFile(path, u"Pässword", plain), ProtectedReadResult::AuthenticationFailed);
    EXPECT_EQ(plain, "untouched");
}

// Both refusals come back as CryptoFailed and must leave a file that already stands at the target
// unchanged.
TEST(ProtectedFile, EmptyTextAndEmptyPasswordAreNeverWritten) {
    ScratchFolder folder;
    folder.Write("keep.txt", "old");
    EXPECT_EQ(WriteProtectedFile(folder.Path("keep.txt"), "", u"pw", kTestIterations), ProtectedWriteResult::CryptoFailed);
    EXPECT_EQ(WriteProtectedFile(folder.Path("keep.txt"), "text", u"", kTestIterations), ProtectedWriteResult::CryptoFailed);
    EXPECT_EQ(folder.Read("keep.txt"), "old");
    // Reading still takes an empty password as a key-derivation input.
    const std::optional<std::string> file = EncryptProtectedBytes("x", u"p", kTestIterations);
    ASSERT_TRUE(file);
    std::string plain;
    // An empty password is tried like another one and fails on the tag; it gets no result of its
    // own at this level.
    EXPECT_EQ(DecryptProtectedBytes(*file, u"", plain), ProtectedReadResult::AuthenticationFailed);
}

// Flips one bit per case and expects the result that belongs to the damaged field. The magic is
// judged first, then the versions; damage to the salt, nonce, tag or body is noticed only by
// authentication.
TEST(ProtectedFile, DamageIsToldByResult) {
    ScratchFolder folder;
    const std::u16string path = folder.Path("f.bin");
    ASSERT_EQ(WriteProtectedFile(path, "0123456789", u"pw", kTestIterations), ProtectedWriteResult::Written);
    const std::string good = folder.Read("f.bin");
    struct Case {
        const char* what;
        std::size_t offset;
        ProtectedReadResult expected;
    };
    // Ten bytes of text after the 64-byte header make a 74-byte file, so offset 64 is the first
    // cipher byte and 73 the last. The reserved byte at 14 is the one case that still decrypts: a
    // change there must not make a file unreadable.
    const Case cases[] = {
        {"magic", 1, ProtectedReadResult::NotProtected},      {"version 1", 8, ProtectedReadResult::UnsupportedVersion},
        {"version 2", 10, ProtectedReadResult::UnsupportedVersion}, {"version 3", 13, ProtectedReadResult::UnsupportedVersion},
        {"reserved", 14, ProtectedReadResult::Decrypted},     {"salt", 25, ProtectedReadResult::AuthenticationFailed},
        {"nonce", 40, ProtectedReadResult::AuthenticationFailed}, {"tag", 50, ProtectedReadResult::AuthenticationFailed},
        {"cipher text", 64, ProtectedReadResult::AuthenticationFailed}, {"last byte", 73, ProtectedReadResult::AuthenticationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the good bytes again, so damage does not add up. XOR with 1
        // changes the byte whatever its value; the version byte 1 at offset 8 becomes 0.
        std::string damaged = good;
        damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x01);
        folder.Write("f.bin", damaged);
        std::string plain;
        EXPECT_EQ(ReadProtectedFile(path, u"pw", plain), c.expected);
        if (c.expected == ProtectedReadResult::Decrypted) {
            EXPECT_EQ(plain, "0123456789");
        }
    }
}

TEST(ProtectedFile, ShortMissingAndForeignFiles) {
    ScratchFolder folder;
    std::string plain;
    // A file that cannot be opened is Unavailable, not NotProtected, so a caller can tell an
    // absent file from a plain one.
    EXPECT_EQ(ReadProtectedFile(folder.Path("absent"), u"pw", plain), ProtectedReadResult::Unavailable);
    EXPECT_FALSE(IsProtectedFile(folder.Path("absent")));
    EXPECT_FALSE(IsProtectedFile(folder.Path()));  // a folder
    // Seven bytes, the magic without its last byte 0x0A: a matching beginning is not enough.
    folder.Write("short", "\x8FVNCFG\r");
    EXPECT_FALSE(IsProtectedFile(folder.Path("short")));
    // Longer than a header on purpose, so the refusal must come from the content and not from the
    // length.
    folder.Write("plain.toml", "a = 1 and more than sixty-four bytes of text, which is not protected at all, no.");
    EXPECT_FALSE(IsProtectedFile(folder.Path("plain.toml")));
    EXPECT_EQ(ReadProtectedFile(folder.Path("plain.toml"), u"pw", plain), ProtectedReadResult::NotProtected);

    // A valid header alone is protected but holds no text.
    const std::optional<std::string> file = EncryptProtectedBytes("x", u"pw", kTestIterations);
    ASSERT_TRUE(file);
    // Recognition looks at the header alone, while reading needs at least one body byte. This fits
    // the writer, which refuses empty text.
    folder.Write("header-only", file->substr(0, kProtectedHeaderSize));
    EXPECT_TRUE(IsProtectedFile(folder.Path("header-only")));
    EXPECT_EQ(ReadProtectedFile(folder.Path("header-only"), u"pw", plain), ProtectedReadResult::NotProtected);
}

TEST(ProtectedFile, BodyOf64MiBIsReadAndOneByteMoreIsNot) {
    ScratchFolder folder;
    const std::string text(kMaxProtectedBody, 'a');
    // One iteration is enough here, since the size is under test and not the key.
    ASSERT_EQ(WriteProtectedFile(folder.Path("big"), text, u"pw", 1), ProtectedWriteResult::Written);
    std::string plain;
    EXPECT_EQ(ReadProtectedFile(folder.Path("big"), u"pw", plain), ProtectedReadResult::Decrypted);
    EXPECT_EQ(plain.size(), kMaxProtectedBody);
    std::string bigger = folder.Read("big");
    // The extra byte would also break authentication. NotProtected instead of AuthenticationFailed
    // shows that the size limit is applied before the tag counts.
    bigger.push_back('b');
    folder.Write("big", bigger);
    EXPECT_EQ(ReadProtectedFile(folder.Path("big"), u"pw", plain), ProtectedReadResult::NotProtected);
}

#if !defined(_WIN32)
// The stand-in cipher makes the largest count cheap; the system's derivation would take minutes.
TEST(ProtectedFile, IterationCountLimits) {
    // Encrypted with a count of 1, so of the patched headers below only the one that says 1 again
    // leads to the same key.
    const std::optional<std::string> file = EncryptProtectedBytes("text", u"pw", 1);
    ASSERT_TRUE(file);
    // The accepted range is 1 to kMaxProtectedIterations, both included. A count outside it means
    // NotProtected, so a damaged header cannot demand an endless key derivation.
    const std::pair<std::uint32_t, ProtectedReadResult> cases[] = {
        {0, ProtectedReadResult::NotProtected},
        {1, ProtectedReadResult::Decrypted},
        {kMaxProtectedIterations, ProtectedReadResult::AuthenticationFailed},  // read, but the key differs
        {kMaxProtectedIterations + 1, ProtectedReadResult::NotProtected},
    };
    for (const auto& [count, expected] : cases) {
        SCOPED_TRACE(count);
        std::string plain;
        const auto iterations = count;  // clang lets no lambda capture a structured binding
        EXPECT_EQ(DecryptProtectedBytes(WithHeader(*file, [&](ProtectedFileHeader& h) { h.iterations = iterations; }), u"pw",
                                        plain),
                  expected);
    }
    // The loop shows only that the largest count passes the range check; this file was really
    // encrypted with it and must decrypt and report it.
    const std::optional<std::string> atMax = EncryptProtectedBytes("text", u"pw", kMaxProtectedIterations);
    ASSERT_TRUE(atMax);
    std::string plain;
    std::uint32_t iterations = 0;
    EXPECT_EQ(DecryptProtectedBytes(*atMax, u"pw", plain, &iterations), ProtectedReadResult::Decrypted);
    EXPECT_EQ(iterations, kMaxProtectedIterations);
}
#endif

TEST(ProtectedFile, TextReaderResults) {
    ScratchFolder folder;
    const std::u16string plainPath = folder.Path("autocorrect.txt");
    const std::u16string protectedPath = folder.Path("protected.txt");
    // Both outputs start with wrong values, so the checks after the call prove that a missing file
    // resets them.
    std::string text = "stale";
    bool wasProtected = true;
    EXPECT_EQ(ReadTextFileMaybeProtected(plainPath, u"pw", text, &wasProtected), MaybeProtectedReadResult::Missing);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(wasProtected);

    // The size limit is inclusive: exactly kMaxProtectedTextSize bytes are read, one more is
    // TooLarge. A plain file needs no password.
    folder.Write("autocorrect.txt", std::string(kMaxProtectedTextSize, 'x'));
    EXPECT_EQ(ReadTextFileMaybeProtected(plainPath, u"", text), MaybeProtectedReadResult::Read);
    EXPECT_EQ(text.size(), kMaxProtectedTextSize);
    folder.Write("autocorrect.txt", std::string(kMaxProtectedTextSize + 1, 'x'));
    EXPECT_EQ(ReadTextFileMaybeProtected(plainPath, u"", text), MaybeProtectedReadResult::TooLarge);

    // The limit counts decrypted text, not the file: this file is a header longer than
    // kMaxProtectedTextSize and is still read.
    ASSERT_EQ(WriteProtectedFile(protectedPath, std::string(kMaxProtectedTextSize, 'y'), u"pw", 1), ProtectedWriteResult::Written);
    // Here an empty password gives NoPassword rather than WrongPassword, unlike
    // DecryptProtectedBytes. With wasProtected set, the caller knows that a password is what the
    // file needs.
    EXPECT_EQ(ReadTextFileMaybeProtected(protectedPath, u"", text, &wasProtected), MaybeProtectedReadResult::NoPassword);
    EXPECT_TRUE(wasProtected);
    EXPECT_EQ(ReadTextFileMaybeProtected(protectedPath, u"wrong", text), MaybeProtectedReadResult::WrongPassword);
    EXPECT_EQ(ReadTextFileMaybeProtected(protectedPath, u"pw", text), MaybeProtectedReadResult::Read);
    EXPECT_EQ(text.size(), kMaxProtectedTextSize);
    // The writer does not apply the text reader's limit, so a file can be written that this reader
    // then refuses.
    ASSERT_EQ(WriteProtectedFile(protectedPath, std::string(kMaxProtectedTextSize + 1, 'y'), u"pw", 1),
              ProtectedWriteResult::Written);
    EXPECT_EQ(ReadTextFileMaybeProtected(protectedPath, u"pw", text), MaybeProtectedReadResult::TooLarge);

    ASSERT_EQ(WriteProtectedFile(protectedPath, "small", u"pw", 1), ProtectedWriteResult::Written);
    // An unsupported version has no result of its own in this reader and becomes Failed, yet the
    // file still counts as protected.
    std::string damaged = WithHeader(folder.Read("protected.txt"), [](ProtectedFileHeader& h) { h.version2 = 2; });
    folder.Write("protected.txt", damaged);
    EXPECT_EQ(ReadTextFileMaybeProtected(protectedPath, u"pw", text, &wasProtected), MaybeProtectedReadResult::Failed);
    EXPECT_TRUE(wasProtected);
}

TEST(ProtectedFile, CompanionFilesLieBesideTheConfiguration) {
    EXPECT_EQ(AutocorrectListPathFor(u"C:\\Users\\a\\Vantrel\\config.toml"), u"C:\\Users\\a\\Vantrel\\autocorrect.txt");
    EXPECT_EQ(ConsoleSettingsPathFor(u"D:\\cfg\\my.toml"), u"D:\\cfg\\console.toml");
}

}  // namespace
}  // namespace vn::config
