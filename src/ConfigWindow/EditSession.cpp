#include "ConfigWindow/EditSession.h"

#include <algorithm>

#include "Storage/Protection/FileBytes.h"
#include "Storage/Protection/ProtectedFile.h"
#include "Storage/Protection/ProtectedFileSet.h"

namespace vn::app::control {

void ReleaseWiped(std::string& text) noexcept {
    config::WipeBytes(text);
    text.shrink_to_fit();
}

void ReleaseWiped(std::u16string& text) noexcept { config::FreeText(text); }

void TransferBuffers::Wipe() noexcept {
    ReleaseWiped(downloadText);
    ReleaseWiped(uploadText);
    downloadReady = false;
    downloadFinished = false;
    expectedSize = 0;
    uploadActive = false;
}

bool TransferBuffers::BeginUpload(std::uint32_t size) {
    ReleaseWiped(uploadText);
    uploadActive = false;
    expectedSize = 0;
    if (size > kMaxTransferBytes) return false;
    uploadText.reserve(size);
    expectedSize = size;
    uploadActive = true;
    return true;
}

void TransferBuffers::WipeFinishedDownload() noexcept {
    if (!downloadReady || !downloadFinished) return;
    ReleaseWiped(downloadText);
    downloadReady = false;
}

FileStamp StampOf(std::u16string_view path) {
    const config::FileProbe probe = config::ProbeFileBytes(path);
    if (probe.state != config::FileProbeState::Exists) return {};
    return {probe.lastWriteTime, true};
}

void ConfigEditSession::SetPassword(std::u16string& text) {
    password = config::SecurePasswordBuffer(text);
    config::WipeText(text);
}

std::u16string MakeSessionSnapshotPath(std::u16string_view configPath, std::u16string_view bracedGuid) {
    std::u16string path(configPath);
    path += u'.';
    path += bracedGuid;
    path += u".bak";
    return path;
}

void ProtectedFileSession::Reset() noexcept {
    WipeText();
    ReleaseWiped(path);
    stamp = {};
    open = false;
    readable = false;
    cachedPassword = config::SecurePasswordBuffer();
}

std::uint8_t ProtectedFileSession::BeginUpload(std::uint32_t size) { return transfer.BeginUpload(size) ? 0 : 1; }

namespace {

// Equal texts, judged over every unit of the longer one, so that the time taken does not tell how many
// leading units of a guess were right.
bool SameSecret(std::u16string_view a, std::u16string_view b) noexcept {
    const std::size_t length = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned left = i < a.size() ? a[i] : 0U;
        const unsigned right = i < b.size() ? b[i] : 0U;
        difference |= left ^ right;
    }
    return difference == 0;
}

// Whether the file now on disk may be written over: it is gone, or it was read here and either is plain
// or opens with the password. Anything else (a file whose status cannot be read included) is kept under
// its ".encrypted-" name first, so that data no password at hand opens is never lost.
bool MayReplace(const ProtectedFileSession& file, std::u16string_view password) {
    const config::FileProbe probe = config::ProbeFileBytes(file.path);
    if (probe.state == config::FileProbeState::Missing) return true;
    if (probe.state == config::FileProbeState::Exists && file.readable &&
        (!config::IsProtectedFile(file.path) || file.CheckPassword(password)))
        return true;
    return config::MoveEncryptedFileAside(file.path);
}

bool WriteText(std::u16string_view path, std::string_view text, std::u16string_view password) {
    if (text.empty()) return config::DeleteFileBytes(path);
    if (!password.empty())
        return config::WriteProtectedFile(path, text, std::u16string(password), config::kProtectedFileIterations) ==
               config::ProtectedWriteResult::Written;
    return config::WriteFileBytesAtomically(path, text);
}

}  // namespace

void ProtectedFileSession::Open(std::u16string_view filePath, std::u16string_view password) {
    Reset();
    open = true;
    path = std::u16string(filePath);
    stamp = StampOf(path);
    std::string text;
    config::ScopedWipe wipeText(text);
    bool wasProtected = false;
    const config::MaybeProtectedReadResult read =
        config::ReadTextFileMaybeProtected(path, std::u16string(password), text, &wasProtected);
    if (read != config::MaybeProtectedReadResult::Read && read != config::MaybeProtectedReadResult::Missing) return;
    readable = true;
    if (read == config::MaybeProtectedReadResult::Read && wasProtected)
        cachedPassword = config::SecurePasswordBuffer(password);
    transfer.downloadText.swap(text);
    transfer.downloadReady = true;
    transfer.downloadFinished = false;
}

bool ProtectedFileSession::CheckPassword(std::u16string_view password) const {
    if (password.empty() || !config::IsProtectedFile(path)) return false;
    if (!cachedPassword.Empty() && StampOf(path) == stamp) {
        std::u16string cached = cachedPassword.Reveal();
        config::ScopedWipe wipeCached(cached);
        if (SameSecret(cached, password)) return true;
        // An unchanged stamp does not prove an unchanged file where time stamps are coarse (two seconds on
        // FAT): a password that differs from the cached one is still tried on the file.
    }
    std::string plain;
    config::ScopedWipe wipePlain(plain);
    return config::ReadProtectedFile(path, std::u16string(password), plain) == config::ProtectedReadResult::Decrypted;
}

std::uint8_t ProtectedFileSession::Commit(std::u16string_view password, std::string& written) {
    if (!open || !transfer.uploadActive || transfer.uploadText.size() != transfer.expectedSize) return 1;
    std::string text;
    config::ScopedWipe wipeText(text);
    text.swap(transfer.uploadText);
    ReleaseWiped(transfer.uploadText);
    transfer.uploadActive = false;
    transfer.expectedSize = 0;
    if (!MayReplace(*this, password)) return 2;
    if (!WriteText(path, text, password)) return 3;
    stamp = StampOf(path);
    readable = true;
    // A password is kept only for a file it protects: an empty text deleted the file.
    cachedPassword = config::SecurePasswordBuffer(text.empty() ? std::u16string_view() : password);
    config::WipeBytes(written);
    written.swap(text);
    return 0;
}

}  // namespace vn::app::control
