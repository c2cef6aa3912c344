#pragma once
// Request 34: the edit session's commit. The uploaded config.toml text (and a new autocorrect.txt, when
// one was uploaded) is checked, refused when the files changed on disk outside the session, written in
// their protection with the password at hand, and applied to the running program; or only validated.
// The settings the configuration window changes through their own requests are taken from the running
// configuration, and three values changed elsewhere during the session are kept.
//
// Thread: the control channel's server thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigWindow/ChannelSession.h"
#include "ConfigWindow/ControlRequestFraming.h"
#include "Settings/Settings.h"
#include "Storage/ConfigStore.h"

namespace vn::input {
class AutocorrectList;
}  // namespace vn::input

namespace vn::app::control {

inline constexpr std::uint16_t kCommitRequest = 34;
inline constexpr std::uint16_t kCommitReply = 35;

enum class CommitStatus : std::uint8_t {
    Committed = 0,
    NoSession = 1,
    UploadIncomplete = 2,
    NotToml = 3,
    ChangedElsewhere = 4,
    NoPassword = 5,
    WrongPassword = 6,
    WriteFailed = 7,
    NotApplied = 8,
    NeedsRepairs = 9,
};

// What the commit needs of the running program beyond the session's host.
class ICommitHost {
public:
    virtual ~ICommitHost() = default;
    // The published settings (never empty).
    virtual std::shared_ptr<const config::Settings> RunningSettings() = 0;
    // A new save generation with the written-generation mark raised to it: no save queued before is
    // written after the commit's own write.
    virtual void SupersedeQueuedSaves() = 0;
    // Queues a save of the running settings (when the commit's write failed after the saves queued
    // before it were superseded, they would be lost otherwise).
    virtual void QueueSaveOfRunningSettings() = 0;
    // Writes config.toml: protected with the password (600,000 iterations), plain when it is empty.
    virtual bool WriteConfigFile(std::u16string_view path, const config::Settings& settings, std::u16string_view password) = 0;
    // Whether the running program has an autocorrect list loaded.
    virtual bool HasAutocorrectList() = 0;
    // Makes the settings the running configuration, read from path, with the list (none: the program
    // reads autocorrect.txt itself), on the main thread within 3,000 ms, and reports the issues of their
    // parse as a load's warnings; false, and nothing runs, when the main thread did not take it in time.
    // ahkPathNow gets the running executable path after the apply.
    virtual bool ApplyOnMainThread(config::Settings settings, const config::ConfigLoadResult& parsed, std::u16string path,
                                   std::shared_ptr<const input::AutocorrectList> list, std::u16string& ahkPathNow) = 0;
};

void HandleCommit(ChannelSession& channel, ICommitHost& host, const ControlRequest& request, std::vector<std::uint8_t>& reply,
                  std::uint16_t& replyType);

// The settings the configuration window changes through their own requests, from the running ones into
// the committed ones; the draw buttons' styles kept only where the new settings style each button apart.
void KeepRunningOnlySettings(const config::Settings& running, config::Settings& committed);

}  // namespace vn::app::control
