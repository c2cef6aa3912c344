#pragma once
// The operations the program calls when a file may be protected: finding a password that opens it (the
// cached one, a given one, or one asked for), loading and saving a protected config.toml, reading its
// text for the configuration window, and opening the configuration at start-up with at most three wrong
// passwords. Free functions; the only shared state is the password cache and the wrong-password counter.
// Every copy of a password or of decrypted text made here is zeroed before it goes.
//
// Thread: the ones that may ask (PromptForFilePassword, UnlockProtectedConfigAtStartup) run where a
// modal dialog can (main thread, the console's thread); the others on any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Strings/StringId.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::config {

// Asks the user for the password of a protected file (the enter-password dialog).
class IPasswordPrompt {
public:
    virtual ~IPasswordPrompt() = default;
    // The entered text (possibly empty) on OK; nothing on Cancel or when no dialog could be shown.
    virtual std::optional<std::u16string> AskForPassword(bool showRetryLine, base::StringId prompt) = 0;
};

class NullPasswordPrompt final : public IPasswordPrompt {
public:
    std::optional<std::u16string> AskForPassword(bool, base::StringId) override { return std::nullopt; }
};

// Wrong passwords entered at start-up and in the console's own prompt; from 3 on, start-up asks no more.
std::atomic<int>& WrongPasswordCount();
inline constexpr int kMaxWrongStartupPasswords = 3;

enum class ProtectedConfigStatus : std::int32_t {
    Loaded = 0,
    WrongPassword = 1,  // or a damaged file, or decrypted text that is not TOML
    NotProtected = 2,
    UnsupportedVersion = 3,
    Failed = 4,  // missing, unopenable, provider failure
};

struct ProtectedConfigLoadResult {
    ProtectedConfigStatus status = ProtectedConfigStatus::Failed;
    ConfigLoadResult load;  // filled on Loaded only
};

// Whether a load may write the file back when the parser asks for it. A check never writes (it runs
// outside the save queue, where it could land over a newer save): it leaves load.rewriteRequested for
// its caller to queue a save.
enum class ProtectedRewrite : std::uint8_t { WriteBack, Report };

std::u16string PasswordOrCached(std::u16string_view given);
bool PasswordOpensFile(std::u16string_view path, std::u16string_view password);

enum class KnownPasswordResult : std::int32_t { Decrypted = 0, OtherFailure = 3, NoWorkingPassword = 4 };
// The cached password first, then the candidate (cached when it works). Never asks.
KnownPasswordResult DecryptFileWithKnownPassword(std::u16string_view path, std::u16string_view candidate,
                                                 std::string& plain, std::u16string& passwordUsed);
// The cached password when it opens the file; else asks until the right password (cached) or Cancel.
bool PromptForFilePassword(std::u16string_view path, base::StringId prompt, IPasswordPrompt& asker,
                           std::u16string& password);
// The cached password (not tried); else the candidate when it opens the file (not cached).
bool ResolvePasswordForFile(std::u16string_view path, std::u16string_view candidate, std::u16string& password);
bool CheckConfigPassword(std::u16string_view path, std::u16string_view candidate, bool& wrongPassword);

ProtectedConfigLoadResult LoadProtectedConfig(std::u16string_view path, std::u16string_view password, Settings& settings,
                                              ProtectedRewrite rewrite = ProtectedRewrite::WriteBack);
// Never writes the file.
bool CanUnlockConfig(std::u16string_view path, std::u16string_view password);
ProtectedWriteResult SaveProtectedConfig(std::u16string_view path, const Settings& settings, std::u16string_view password,
                                         std::uint32_t iterations = kProtectedFileIterations);

enum class ConfigTextReadResult : std::int32_t {
    Read = 0,
    Missing = 1,
    NoPassword = 2,
    WrongPassword = 3,
    TooLarge = 4,
    NotValidProtected = 5,
    Failed = 6,
};
ConfigTextReadResult ReadConfigTextMaybeProtected(std::u16string_view path, const std::u16string* password,
                                                  std::string& text, bool& wasProtected);

enum class StartupUnlockResult : std::int32_t { Opened = 0, Cancelled = 1, ExitRequested = 2, OtherSettings = 3 };

// The load-failure flow after too many wrong passwords: the reason in; false when the user chose to
// exit, else true with the settings and the path to run with.
using StartupLoadFailureFlow = std::function<bool(std::string_view reason, Settings& settings, std::u16string& path)>;
inline constexpr std::string_view kTooManyWrongPasswordsReason = "the password was entered incorrectly too many times";

struct StartupUnlock {
    StartupUnlockResult result = StartupUnlockResult::Cancelled;
    std::u16string effectivePath;
    std::u16string password;  // Opened: the password that opened the file (the caller wipes it)
    ConfigLoadResult load;
};
StartupUnlock UnlockProtectedConfigAtStartup(std::u16string_view path, Settings& settings, IPasswordPrompt& asker,
                                             const StartupLoadFailureFlow& loadFailure);

}  // namespace vn::config
