#pragma once
// One password protects three files together: the configuration file (wherever it lives) and
// console.toml and autocorrect.txt beside it. The set names them, tells which exist and which are
// protected, converts them all (protect, unprotect, change the password in place), repairs a set whose
// members disagree at start-up, and reads and writes console.toml with the right protection.
//
// Operations do not stop at the first failed member and do not undo earlier ones; a mixed set is
// offered for repair at the next start. They take no lock: the shell serializes password operations
// and protected writes under its password-operation lock.
// Thread: the caller's.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Storage/Protection/PasswordOperations.h"

namespace vn::config {

// console.toml's owner (the diagnostic console): its state as text, and loading a text into it.
class IConsoleSettingsStore {
public:
    virtual ~IConsoleSettingsStore() = default;
    // console.toml of a default state; empty when there is no console to write one for.
    virtual std::string DefaultStateText() const = 0;
    // console.toml of the current state; empty when there is nothing to save.
    virtual std::string CurrentStateText() const = 0;
    // Takes the state from console.toml's text; false (and defaults) when the text is not TOML.
    virtual bool LoadStateText(std::string_view utf8Text) = 0;
};

class NullConsoleSettingsStore final : public IConsoleSettingsStore {
public:
    std::string DefaultStateText() const override { return {}; }
    std::string CurrentStateText() const override { return {}; }
    bool LoadStateText(std::string_view) override { return false; }
};

enum class ProtectedMember : std::uint8_t { Config = 0, Console = 1, Autocorrect = 2 };
inline constexpr std::size_t kProtectedMemberCount = 3;

struct ProtectedMemberState {
    bool exists = false;
    bool isProtected = false;
};
using ProtectedFileStates = std::array<ProtectedMemberState, kProtectedMemberCount>;

// Consistent: nothing is protected, or every existing member is.
bool ProtectedStatesAgree(const ProtectedFileStates& states);
// The display names ("config.toml", "console.toml", "autocorrect.txt") of the protected members, or of
// the existing unprotected ones, joined with string 980; "—" for none.
std::u16string ListEncryptedFileNames(const ProtectedFileStates& states);
std::u16string ListUnencryptedFileNames(const ProtectedFileStates& states);

class ProtectedFileSet {
public:
    explicit ProtectedFileSet(std::u16string configPath);

    const std::u16string& Path(ProtectedMember member) const { return paths_[static_cast<std::size_t>(member)]; }
    ProtectedFileStates QueryStates() const;

    // Encrypts every member that is not protected: a missing console.toml is created protected from the
    // console's defaults, an empty autocorrect.txt is deleted, and the plain configuration backups go.
    bool ProtectAll(std::u16string_view password, const IConsoleSettingsStore& console) const;
    // Writes every protected member back in plain text; one that does not open stays as it is.
    bool UnprotectAll(std::u16string_view password) const;
    // Re-encrypts every protected member under the new password, in memory: each file is decrypted with
    // the current password and written protected with the new one by the atomic writer, so that at any
    // moment it is encrypted under the old or the new password, never plain. A member that does not
    // open with the current password keeps its old file and makes the result false.
    bool RekeyAll(std::u16string_view currentPassword, std::u16string_view newPassword) const;

private:
    std::array<std::u16string, kProtectedMemberCount> paths_;
};

// Reads a plain file (unreadable reads as empty) and writes it back protected; false for an empty or
// unreadable file, which is left alone.
bool EncryptFileInPlace(std::u16string_view path, std::u16string_view password);
// Renames to "<name>.encrypted-<local date-time>.bak" in the same folder; true at once when absent.
bool MoveEncryptedFileAside(std::u16string_view path);

// The start-up repair. Asks for a password (through asker) when none is in hand, then asks the user
// which way to go (chooseRepair returns 2001 encrypt all, 2002 decrypt all, anything else leave).
inline constexpr std::int32_t kRepairEncryptAll = 2001;
inline constexpr std::int32_t kRepairDecryptAll = 2002;
inline constexpr std::int32_t kRepairLeave = 2003;
using RepairChooser = std::function<std::int32_t(const ProtectedFileStates&)>;
void ReconcileProtectedFiles(const ProtectedFileSet& set, std::u16string& password, IPasswordPrompt& asker,
                             const RepairChooser& chooseRepair, const IConsoleSettingsStore& console);

enum class ConsoleLoadResult : std::int32_t { Loaded = 0, Missing = 1, OtherFailure = 3, NoWorkingPassword = 4 };
ConsoleLoadResult LoadConsoleSettingsFile(const ProtectedFileSet& set, IConsoleSettingsStore& console,
                                          std::u16string_view candidate, std::u16string& passwordUsed);
// Writes the console's current state. While the configuration is protected console.toml is never written
// in plain text: without a working password nothing is written (one System line says so).
bool SaveConsoleSettingsFile(const ProtectedFileSet& set, const IConsoleSettingsStore& console,
                             std::u16string_view givenPassword);

}  // namespace vn::config
