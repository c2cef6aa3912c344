#pragma once
// The shell's password protection: the start-up unlock with the password dialog and the load-failure
// flow after three wrong passwords, the password of a protected save, and the protected writer.
// Thread: UnlockConfigAtStartup on the main thread; the others on any.
#include "App/Services/IProtectedFileAccess.h"
#include "Storage/Protection/PasswordOperations.h"

namespace vn::app {

// The enter-password dialog without an owner.
class DialogPasswordPrompt final : public config::IPasswordPrompt {
public:
    std::optional<std::u16string> AskForPassword(bool showRetryLine, base::StringId prompt) override;
};

class ProtectedFileAccess final : public IProtectedFileAccess {
public:
    ProtectedUnlockOutcome UnlockConfigAtStartup(std::u16string_view localPath, std::u16string_view pathToOpen,
                                                 config::Settings& settings, std::u16string& effectivePath,
                                                 config::SecurePasswordBuffer& password,
                                                 config::ConfigLoadResult& load) override;
    std::optional<config::SecurePasswordBuffer> ResolvePasswordForFile(std::u16string_view path,
                                                                       const config::SecurePasswordBuffer& candidate) override;
    ProtectedWriteOutcome WriteProtectedFile(std::u16string_view path, std::string_view utf8Text,
                                             std::u16string_view password, std::uint32_t iterations) override;
};

}  // namespace vn::app
