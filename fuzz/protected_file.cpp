// Arbitrary bytes as a protected file (with the native build's stand-in cipher) and as a text that may
// or may not be protected: the header checks, the size caps and every result code. Nothing may crash,
// a result 0 must hold exactly the body's length, and a file this code wrote must read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Storage/Protection/ProtectedFile.h"

namespace {

using namespace vn::config;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "protected_file: %s\n", what);
    std::abort();
}

const std::u16string& ScratchPath() {
    static const std::u16string path =
        (std::filesystem::temp_directory_path() / ("vn-fuzz-protected-" + std::to_string(::getpid()))).u16string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string password = size > 0 && (data[0] & 1) ? u"pw" : u"";

    std::string plain;
    std::uint32_t iterations = 0;
    const ProtectedReadResult direct = DecryptProtectedBytes(bytes, password, plain, &iterations);
    if (direct == ProtectedReadResult::Decrypted && plain.size() + kProtectedHeaderSize != size)
        Fail("decrypted text of the wrong length");

    {
        std::ofstream out(std::filesystem::path(ScratchPath()), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string fromFile;
    const ProtectedReadResult read = ReadProtectedFile(ScratchPath(), password, fromFile);
    if (read != direct) Fail("the file reader and the byte reader disagree");
    std::string text;
    bool wasProtected = false;
    const MaybeProtectedReadResult maybe = ReadTextFileMaybeProtected(ScratchPath(), password, text, &wasProtected);
    if (wasProtected != IsProtectedFile(ScratchPath())) Fail("protected flag differs from IsProtectedFile");
    if (maybe == MaybeProtectedReadResult::Read && !wasProtected && text != bytes) Fail("plain text changed");

    if (!bytes.empty()) {
        const std::optional<std::string> file = EncryptProtectedBytes(bytes, u"pw", 1 + size % 5);
        if (!file) Fail("encryption failed");
        std::string back;
        if (DecryptProtectedBytes(*file, u"pw", back) != ProtectedReadResult::Decrypted || back != bytes)
            Fail("round trip");
    }
    return 0;
}
