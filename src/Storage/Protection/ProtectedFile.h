#pragma once
// The protected file format: a 64-byte header (magic, three version words, a reserved word, the PBKDF2
// iteration count, salt, GCM nonce and tag, integers little-endian) followed by the AES-256-GCM cipher
// text of the file's whole plain text. The key is PBKDF2-HMAC-SHA256 of the password's UTF-16LE code
// units. Salt and nonce are fresh on every write. The header is not bound into the tag; the checks on
// reading catch a changed magic, version or count.
//
// Every buffer that held a key, a password copy or plain text is zeroed before it goes, on every path.
// Thread: any; stateless.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/ProtectedFileMagic.h"

namespace vn::config {

inline constexpr std::size_t kProtectedHeaderSize = 64;
inline constexpr std::uint32_t kProtectedFileIterations = 600000;  // every file this program protects
inline constexpr std::uint32_t kMaxProtectedIterations = 20000000;
inline constexpr std::uint64_t kMaxProtectedBody = 64ull * 1024 * 1024;
// The text readers' cap (autocorrect.txt, the configuration window's reads).
inline constexpr std::uint64_t kMaxProtectedTextSize = 8ull * 1024 * 1024;

struct ProtectedFileHeader {
    std::array<unsigned char, 8> magic = kProtectedFileMagic;
    std::uint16_t version1 = 1;
    std::uint16_t version2 = 1;
    std::uint16_t version3 = 1;
    std::uint16_t reserved = 0;
    std::uint32_t iterations = kProtectedFileIterations;
    std::array<unsigned char, 16> salt{};
    std::array<unsigned char, 12> nonce{};
    std::array<unsigned char, 16> tag{};

    std::array<unsigned char, kProtectedHeaderSize> Encode() const;
    // The first 64 bytes (the caller checks there are that many).
    static ProtectedFileHeader Decode(std::string_view bytes);
};

enum class ProtectedReadResult : std::int32_t {
    Decrypted = 0,
    AuthenticationFailed = 1,  // wrong password, or cipher text, tag, salt, nonce or count damaged
    NotProtected = 2,          // too short, bad magic, count out of range, too large, short body
    UnsupportedVersion = 3,
    Unavailable = 4,           // missing, unopenable, or the provider / key derivation failed
};

enum class ProtectedWriteResult : std::int32_t {
    Written = 0,
    WriteFailed = 1,   // the atomic write failed; the old file is unchanged
    CryptoFailed = 2,  // random source, derivation or cipher failed, or the text or password was empty
};

enum class MaybeProtectedReadResult : std::int32_t {
    Read = 0,
    Missing = 1,
    TooLarge = 2,
    NoPassword = 3,
    WrongPassword = 4,
    Failed = 5,
};

// What the header's fields allow, for a file of fileSize bytes: Decrypted when decryption may be tried.
ProtectedReadResult CheckProtectedHeader(const ProtectedFileHeader& header, std::uint64_t fileSize);

// The whole file as bytes (already read) decrypted; the reader below without the file.
ProtectedReadResult DecryptProtectedBytes(std::string_view fileBytes, std::u16string password, std::string& plain,
                                          std::uint32_t* iterations = nullptr);
// The file for these bytes, with fresh salt and nonce: header and cipher text.
std::optional<std::string> EncryptProtectedBytes(std::string_view plain, std::u16string password,
                                                 std::uint32_t iterations);

// True when the path exists, can be read and starts with the magic.
bool IsProtectedFile(std::u16string_view path);
// plain and iterations change only on Decrypted. The password is wiped before returning.
ProtectedReadResult ReadProtectedFile(std::u16string_view path, std::u16string password, std::string& plain,
                                      std::uint32_t* iterations = nullptr);
// An empty password protects nothing and is refused (CryptoFailed), as is an empty text; the password
// is wiped before returning.
ProtectedWriteResult WriteProtectedFile(std::u16string_view path, std::string_view plain, std::u16string password,
                                        std::uint32_t iterations = kProtectedFileIterations);
// A file that may or may not be protected (autocorrect.txt). text is cleared and wasProtected false
// first; wasProtected becomes true as soon as the file is seen to be protected.
MaybeProtectedReadResult ReadTextFileMaybeProtected(std::u16string_view path, std::u16string password,
                                                    std::string& text, bool* wasProtected = nullptr);
// The file `name` in the folder of path, joined with the separator the path itself uses (a configuration
// path written with slashes gets a slash).
std::u16string SiblingPath(std::u16string_view path, std::u16string_view name);
// autocorrect.txt beside the configuration (console.toml lies there too).
std::u16string AutocorrectListPathFor(std::u16string_view configPath);
std::u16string ConsoleSettingsPathFor(std::u16string_view configPath);

}  // namespace vn::config
