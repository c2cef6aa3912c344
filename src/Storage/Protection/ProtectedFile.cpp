/*
 * Turns plain text into the protected form and back, in memory and on disk. A write derives a key
 * from the password and a new salt, encrypts the text behind a 64-byte header and hands the
 * finished bytes to an atomic file write. A read judges the header first, then loads the file,
 * derives the key again from the stored salt and count, and gives out text only when the GCM tag
 * matches. Where protection is optional, the mixed reader branches on the magic.
 */
#include "Storage/Protection/ProtectedFile.h"

#include <cstring>

#include "Storage/ConfigPaths.h"
#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/FileCipher.h"
#include "Storage/SecurePasswordBuffer.h"

namespace vn::config {
namespace {

void PutU16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
// Shifts by 0, 8, 16 and 24 bits, so the default count 600000 (0x000927C0) is stored as C0 27 09
// 00 whatever the machine's byte order.
void PutU32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
std::uint16_t GetU16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t GetU32(const unsigned char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The password as the key derivation takes it: its UTF-16LE code units, no terminator.
std::string PasswordBytes(std::u16string_view password) {
    // Split by hand into low and high byte, so the key does not depend on the machine's byte
    // order: U+20AC gives AC 20. A change here would keep existing files from opening with their
    // password.
    std::string bytes(password.size() * 2, '\0');
    for (std::size_t i = 0; i < password.size(); ++i) {
        bytes[2 * i] = static_cast<char>(password[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(password[i] >> 8);
    }
    return bytes;
}

void WipeKey(std::array<unsigned char, kAesKeySize>& key) {
    // Written through a volatile pointer, since plain stores to an array about to go out of scope
    // may be dropped by the optimiser.
    volatile unsigned char* data = key.data();
    for (std::size_t i = 0; i < key.size(); ++i) data[i] = 0;
}

// Zeroes the password and the derived key whatever the way out.
struct SecretGuard {
    std::u16string& password;
    std::string passwordBytes;
    std::array<unsigned char, kAesKeySize> key{};
    ~SecretGuard() {
        WipeText(password);
        WipeBytes(passwordBytes);
        WipeKey(key);
    }
};

}  // namespace

// The offsets are the file format: magic up to 8, four 16-bit words up to 16, the count up to 20,
// salt to 36, nonce to 48, tag to 64. Decode must use the same numbers.
std::array<unsigned char, kProtectedHeaderSize> ProtectedFileHeader::Encode() const {
    std::array<unsigned char, kProtectedHeaderSize> out{};
    std::memcpy(out.data(), magic.data(), 8);
    PutU16(out.data() + 8, version1);
    PutU16(out.data() + 10, version2);
    PutU16(out.data() + 12, version3);
    PutU16(out.data() + 14, reserved);
    PutU32(out.data() + 16, iterations);
    std::memcpy(out.data() + 20, salt.data(), salt.size());
    std::memcpy(out.data() + 36, nonce.data(), nonce.size());
    std::memcpy(out.data() + 48, tag.data(), tag.size());
    return out;
}

// Copies the fields without judging them; CheckProtectedHeader does that. The copies have no
// bounds check.
ProtectedFileHeader ProtectedFileHeader::Decode(std::string_view bytes) {
    ProtectedFileHeader header;
    const unsigned char* in = Bytes(bytes);
    std::memcpy(header.magic.data(), in, 8);
    header.version1 = GetU16(in + 8);
    header.version2 = GetU16(in + 10);
    header.version3 = GetU16(in + 12);
    header.reserved = GetU16(in + 14);
    header.iterations = GetU32(in + 16);
    std::memcpy(header.salt.data(), in + 20, header.salt.size());
    std::memcpy(header.nonce.data(), in + 36, header.nonce.size());
    std::memcpy(header.tag.data(), in + 48, header.tag.size());
    return header;
}

ProtectedReadResult CheckProtectedHeader(const ProtectedFileHeader& header, std::uint64_t fileSize) {
    // The magic comes first, so a foreign file counts as not protected instead of as an unknown
    // version.
    if (header.magic != kProtectedFileMagic) return ProtectedReadResult::NotProtected;
    if (header.version1 != 1 || header.version2 != 1 || header.version3 != 1)
        return ProtectedReadResult::UnsupportedVersion;
    // The count comes from the file, so its upper limit also bounds how long the key derivation
    // can run.
    if (header.iterations < 1 || header.iterations > kMaxProtectedIterations) return ProtectedReadResult::NotProtected;
    // At least one byte of body is required: 64 bytes are refused, 65 pass, and the largest
    // accepted file is 67108864 + 64 = 67108928 bytes.
    if (fileSize <= kProtectedHeaderSize || fileSize > kMaxProtectedBody + kProtectedHeaderSize)
        return ProtectedReadResult::NotProtected;
    return ProtectedReadResult::Decrypted;
}

ProtectedReadResult DecryptProtectedBytes(std::string_view fileBytes, std::u16string password, std::string& plain,
                                          std::uint32_t* iterations) {
    SecretGuard secrets{password, {}, {}};
    // Decode below reads 64 bytes unchecked, so shorter input must leave here.
    if (fileBytes.size() <= kProtectedHeaderSize) return ProtectedReadResult::NotProtected;
    const ProtectedFileHeader header = ProtectedFileHeader::Decode(fileBytes);
    if (const ProtectedReadResult check = CheckProtectedHeader(header, fileBytes.size());
        check != ProtectedReadResult::Decrypted)
        return check;

    IFileCipher& cipher = SystemFileCipher();
    secrets.passwordBytes = PasswordBytes(password);
    // Uses the salt and count stored in the file, not the current default, so files written with
    // another count still open.
    if (!cipher.DeriveKey(secrets.passwordBytes, header.salt, header.iterations, secrets.key))
        return ProtectedReadResult::Unavailable;
    const std::string_view body = fileBytes.substr(kProtectedHeaderSize);
    std::string decrypted(body.size(), '\0');
    const CipherDecryptOutcome outcome = cipher.Decrypt(
        secrets.key, header.nonce, {}, std::span(Bytes(body), body.size()), header.tag,
        std::span(reinterpret_cast<unsigned char*>(decrypted.data()), decrypted.size()));
    switch (outcome) {
        case CipherDecryptOutcome::Decrypted:
            // The caller's old content is zeroed before the swap hands its buffer to the local
            // string. A failed attempt does not get here, so plain then keeps its value.
            WipeBytes(plain);
            plain.swap(decrypted);
            if (iterations) *iterations = header.iterations;
            return ProtectedReadResult::Decrypted;
        // A wrong password shows up only here, as a tag mismatch. Whatever the cipher put in the
        // buffer is unauthenticated, so it is zeroed and not returned.
        case CipherDecryptOutcome::AuthenticationFailed: WipeBytes(decrypted); return ProtectedReadResult::AuthenticationFailed;
        case CipherDecryptOutcome::ProviderFailed: WipeBytes(decrypted); return ProtectedReadResult::Unavailable;
    }
    WipeBytes(decrypted);
    return ProtectedReadResult::Unavailable;
}

std::optional<std::string> EncryptProtectedBytes(std::string_view plain, std::u16string password,
                                                 std::uint32_t iterations) {
    SecretGuard secrets{password, {}, {}};
    // The same limits the reader applies, so nothing is written that CheckProtectedHeader would
    // refuse: an empty text would give a file of just 64 bytes.
    if (plain.empty() || password.empty() || plain.size() > kMaxProtectedBody) return std::nullopt;
    if (iterations < 1 || iterations > kMaxProtectedIterations) return std::nullopt;
    IFileCipher& cipher = SystemFileCipher();
    ProtectedFileHeader header;
    header.iterations = iterations;
    // Both are stored in the header, because the reader needs them to derive the key and decrypt.
    // A nonce repeated under one key would break GCM, so a failed random source ends the write.
    if (!cipher.RandomBytes(header.salt) || !cipher.RandomBytes(header.nonce)) return std::nullopt;
    secrets.passwordBytes = PasswordBytes(password);
    if (!cipher.DeriveKey(secrets.passwordBytes, header.salt, iterations, secrets.key)) return std::nullopt;
    std::string file(kProtectedHeaderSize + plain.size(), '\0');
    auto* body = reinterpret_cast<unsigned char*>(file.data()) + kProtectedHeaderSize;
    if (!cipher.Encrypt(secrets.key, header.nonce, {}, std::span(Bytes(plain), plain.size()),
                        std::span(body, plain.size()), header.tag))
        return std::nullopt;
    // Encoded last, because Encrypt fills in header.tag; an earlier copy would carry a tag of
    // zeros.
    const auto encoded = header.Encode();
    std::memcpy(file.data(), encoded.data(), encoded.size());
    return file;
}

// Only the magic is compared, so a file with a damaged or newer header still counts as protected,
// and reading it reports the failure. A path that cannot be probed or read gives false, just like
// a plain file.
bool IsProtectedFile(std::u16string_view path) {
    const FileProbe probe = ProbeFileBytes(path);
    if (probe.state != FileProbeState::Exists || probe.isDirectory) return false;
    const std::optional<std::string> start = ReadFileStartBytes(path, kProtectedFileMagic.size());
    return start && StartsWithProtectedFileMagic(*start);
}

ProtectedReadResult ReadProtectedFile(std::u16string_view path, std::u16string password, std::string& plain,
                                      std::uint32_t* iterations) {
    SecretGuard secrets{password, {}, {}};
    const FileProbe probe = ProbeFileBytes(path);
    if (probe.state == FileProbeState::Missing) return ProtectedReadResult::Unavailable;
    if (probe.state == FileProbeState::Failed || probe.isDirectory) return ProtectedReadResult::NotProtected;
    if (probe.size <= kProtectedHeaderSize) return ProtectedReadResult::NotProtected;
    // The header decides before the body is read: a count or size out of range costs no large read.
    const std::optional<std::string> start = ReadFileStartBytes(path, kProtectedHeaderSize);
    if (!start) return ProtectedReadResult::Unavailable;
    if (start->size() < kProtectedHeaderSize) return ProtectedReadResult::NotProtected;
    if (const ProtectedReadResult check = CheckProtectedHeader(ProtectedFileHeader::Decode(*start), probe.size);
        check != ProtectedReadResult::Decrypted)
        return check;
    // The file may have changed since the header was read, so the size limit is applied again
    // here, and DecryptProtectedBytes checks the header of the bytes it really got.
    FileBytes file = ReadFileBytes(path, kMaxProtectedBody + kProtectedHeaderSize);
    ProtectedReadResult result = ProtectedReadResult::NotProtected;
    switch (file.outcome) {
        case FileBytesOutcome::Read:
            result = DecryptProtectedBytes(file.bytes, std::move(password), plain, iterations);
            break;
        case FileBytesOutcome::OpenFailed: result = ProtectedReadResult::Unavailable; break;
        case FileBytesOutcome::TooLarge:
        case FileBytesOutcome::ReadFailed: result = ProtectedReadResult::NotProtected; break;
    }
    return result;
}

ProtectedWriteResult WriteProtectedFile(std::u16string_view path, std::string_view plain, std::u16string password,
                                        std::uint32_t iterations) {
    // The whole file is built in memory first, so a failure in the cryptography leaves the file on
    // disk as it was.
    std::optional<std::string> file = EncryptProtectedBytes(plain, std::move(password), iterations);
    WipeText(password);
    if (!file) return ProtectedWriteResult::CryptoFailed;
    return WriteFileBytesAtomically(path, *file) ? ProtectedWriteResult::Written : ProtectedWriteResult::WriteFailed;
}

MaybeProtectedReadResult ReadTextFileMaybeProtected(std::u16string_view path, std::u16string password,
                                                    std::string& text, bool* wasProtected) {
    SecretGuard secrets{password, {}, {}};
    WipeBytes(text);
    if (wasProtected) *wasProtected = false;
    const FileProbe probe = ProbeFileBytes(path);
    if (probe.state == FileProbeState::Missing) return MaybeProtectedReadResult::Missing;
    if (probe.state == FileProbeState::Failed) return MaybeProtectedReadResult::Failed;
    if (IsProtectedFile(path)) {
        if (wasProtected) *wasProtected = true;
        // Checked before the password, so an oversized file gives TooLarge even when no password
        // is at hand. The limit is 8 MiB of text plus the 64-byte header.
        if (probe.size > kMaxProtectedTextSize + kProtectedHeaderSize) return MaybeProtectedReadResult::TooLarge;
        if (password.empty()) return MaybeProtectedReadResult::NoPassword;
        std::string plain;
        const ProtectedReadResult read = ReadProtectedFile(path, std::move(password), plain);
        switch (read) {
            case ProtectedReadResult::Decrypted: text.swap(plain); return MaybeProtectedReadResult::Read;
            case ProtectedReadResult::AuthenticationFailed: return MaybeProtectedReadResult::WrongPassword;
            case ProtectedReadResult::NotProtected:
            case ProtectedReadResult::UnsupportedVersion:
            case ProtectedReadResult::Unavailable: break;
        }
        WipeBytes(plain);
        return MaybeProtectedReadResult::Failed;
    }
    if (probe.isDirectory) return MaybeProtectedReadResult::Failed;
    if (probe.size > kMaxProtectedTextSize) return MaybeProtectedReadResult::TooLarge;
    FileBytes file = ReadFileBytes(path, kMaxProtectedTextSize);
    switch (file.outcome) {
        case FileBytesOutcome::Read: text.swap(file.bytes); return MaybeProtectedReadResult::Read;
        case FileBytesOutcome::TooLarge: return MaybeProtectedReadResult::TooLarge;
        case FileBytesOutcome::OpenFailed:
        case FileBytesOutcome::ReadFailed: break;
    }
    return MaybeProtectedReadResult::Failed;
}

std::u16string SiblingPath(std::u16string_view path, std::u16string_view name) {
    const std::size_t separator = path.find_last_of(u"\\/");
    // The cut keeps the separator: C:/cfg/config.toml with console.toml gives C:/cfg/console.toml.
    // A bare config.toml has no folder part and gives just the name.
    std::u16string sibling(separator == std::u16string_view::npos ? std::u16string_view{} : path.substr(0, separator + 1));
    sibling += name;
    return sibling;
}

std::u16string AutocorrectListPathFor(std::u16string_view configPath) { return SiblingPath(configPath, u"autocorrect.txt"); }

std::u16string ConsoleSettingsPathFor(std::u16string_view configPath) { return SiblingPath(configPath, u"console.toml"); }

}  // namespace vn::config
