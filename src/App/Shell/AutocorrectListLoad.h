#pragma once
// autocorrect.txt beside the configuration, read when a configuration is loaded with autocorrect on
// (decrypted with the password given, else the cached one, when it is protected) and turned into the list
// the hooks use. Lines that cannot be used become one configuration warning (issue 112), which the caller
// reports with the configuration's other warnings.
//
// Thread: main.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Input/Autocorrect/AutocorrectList.h"
#include "Settings/ConfigIssue.h"
#include "Settings/Settings.h"
#include "Storage/FileProbe.h"
#include "Storage/Protection/ProtectedFile.h"

namespace vn::app {

struct AutocorrectListLoad {
    std::shared_ptr<const input::AutocorrectList> list;  // empty: nothing to correct
    std::optional<config::ConfigIssue> skippedLines;     // issue 112, when lines were skipped
    // The file is there but could not be used now (protected without a password that opens it, too
    // large, unreadable): the list installed before stays, rather than autocorrect stopping mid-run.
    bool keepInstalled = false;
};

// The two file operations of the load: the storage layer's, or a test's.
class IAutocorrectListFile {
public:
    virtual ~IAutocorrectListFile() = default;
    virtual config::FileProbe Probe(std::u16string_view path) = 0;
    virtual config::MaybeProtectedReadResult Read(std::u16string_view path, std::u16string password,
                                                  std::string& text) = 0;
};
IAutocorrectListFile& StorageAutocorrectListFile();

// Nothing when autocorrect is off; a missing, unreadable or locked file gives no list. An empty password
// falls back to the cached one.
AutocorrectListLoad LoadStartupAutocorrectList(const config::Settings& settings, std::u16string_view configPath,
                                               IAutocorrectListFile& file = StorageAutocorrectListFile(),
                                               std::u16string_view password = {});

// Every applied configuration asks for the list again (each reload, each apply of the configuration
// window), and reading and indexing 100,000 lines takes a noticeable moment on the main thread: the list
// of the last read is kept and the file read again only when its path, size or last write time differ
// from that read's. A read that gave no list is not kept, so it is tried again (the password may be
// cached by then).
class AutocorrectListCache {
public:
    explicit AutocorrectListCache(IAutocorrectListFile& file = StorageAutocorrectListFile()) : file_(file) {}
    // password: the one that opened the configuration at start-up, for the read with password caching off.
    AutocorrectListLoad Load(const config::Settings& settings, std::u16string_view configPath,
                             std::u16string_view password = {});

private:
    struct Stamp {
        std::u16string path;
        std::uint64_t size = 0;
        std::uint64_t lastWriteTime = 0;
        bool operator==(const Stamp&) const = default;
    };
    IAutocorrectListFile& file_;
    std::optional<Stamp> stamp_;
    AutocorrectListLoad kept_;
};

}  // namespace vn::app
