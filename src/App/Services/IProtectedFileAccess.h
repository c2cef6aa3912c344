#pragma once
// Password protection of the user's files as the shell uses it: opening a protected configuration at
// start-up, choosing the password a protected save is written with, and writing a protected file. The
// program recognises a protected file on its own (Storage/Win32/ConfigFiles.h IsProtectedFile) and keeps
// it away from the plain readers and writers; everything past that goes through this interface.
//
// The Null implementation, the controller's until CreateServices makes the real one, opens nothing and
// writes nothing, and says so, so a protected file is neither parsed as plain text nor overwritten.
// Thread: any; guarded by its own lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Storage/SecurePasswordBuffer.h"
#include "Storage/ConfigStore.h"
#include "Settings/Settings.h"

namespace vn::app {

enum class ProtectedUnlockOutcome : std::int32_t {
    Opened = 0,          // settings, effective path, password and load result are set
    Cancelled = 1,       // the user cancelled the password prompt: the program ends quietly
    ExitRequested = 2,   // after three wrong passwords the load-failure flow chose to close the program
    OtherSettings = 3,   // ... or left other settings to start with (settings and effective path set)
    NotAvailable = 4,    // protected files cannot be opened in this build
};

enum class ProtectedWriteOutcome : std::int32_t {
    Written = 0,
    WriteFailed = 1,   // the atomic write failed; the old file is unchanged
    CryptoFailed = 2,  // the random source, key derivation or cipher failed, or the text was empty
    NotAvailable = 3,  // protected files cannot be written in this build; nothing was written
};

// PBKDF2 iterations of every protected write the shell makes.
inline constexpr std::uint32_t kProtectedWriteIterations = 600000;

class IProtectedFileAccess {
public:
    virtual ~IProtectedFileAccess() = default;
    // Main thread, during start-up. Opens the protected file at pathToOpen (the local file or a stub's
    // target) with the cached password or the password prompt.
    virtual ProtectedUnlockOutcome UnlockConfigAtStartup(std::u16string_view localPath, std::u16string_view pathToOpen,
                                                         config::Settings& settings, std::u16string& effectivePath,
                                                         config::SecurePasswordBuffer& password,
                                                         config::ConfigLoadResult& load) = 0;
    // The cached password when one is live, else the candidate when it opens the file; nothing otherwise.
    virtual std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view path,
                                                                       const config::SecurePasswordBuffer& candidate) = 0;
    // Encrypts the text under the password and writes the file atomically.
    virtual ProtectedWriteOutcome WriteProtectedFile(std::u16string_view path, std::string_view utf8Text,
                                                     std::u16string_view password, std::uint32_t iterations) = 0;
};

class NullProtectedFileAccess final : public IProtectedFileAccess {
public:
    ProtectedUnlockOutcome UnlockConfigAtStartup(std::u16string_view, std::u16string_view, config::Settings&,
                                                 std::u16string&, config::SecurePasswordBuffer&,
                                                 config::ConfigLoadResult&) override {
        return ProtectedUnlockOutcome::NotAvailable;
    }
    std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view,
                                                               const config::SecurePasswordBuffer&) override {
        return std::nullopt;
    }
    ProtectedWriteOutcome WriteProtectedFile(std::u16string_view, std::string_view, std::u16string_view,
                                             std::uint32_t) override {
        return ProtectedWriteOutcome::NotAvailable;
    }
};

}  // namespace vn::app
