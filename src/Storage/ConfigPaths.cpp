/*
 * Splits, joins and normalizes Windows paths as plain UTF-16 text, and builds and recognizes the
 * names of files written through a temporary or moved aside. RootLength decides where the root
 * ends; ParentPath, FileNamePart and NormalizePathLexically cut only in what follows it.
 * ExtendedLengthPath splits off the drive or share itself and hands the remainder to
 * NormalizePathLexically. AtomicTemporaryName and IsAtomicTemporaryName have to agree on one form.
 * No state is kept, and a returned view points into the caller's text, which must outlive it.
 */
#include "Storage/ConfigPaths.h"

#include <vector>

namespace vn::config {
namespace {

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool HasDrive(std::u16string_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':'; }

// The root name and root directory at the start of the path, as one length: "C:\" 3, "C:" 2, "\" 1,
// "\\server\" 9, "\\?\C:\" 7, "" 0. Repeated separators after the root belong to it.
std::size_t RootLength(std::u16string_view path) {
    std::size_t at = 0;
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        if (path.size() >= 4 && (path[2] == u'?' || path[2] == u'.') && IsPathSeparator(path[3])) {
            // "\\?\" and "\\.\" prefixes, optionally followed by a drive.
            at = 4;
            if (HasDrive(path.substr(at))) at += 2;
        } else {
            // UNC: "\\server" is the root name.
            at = 2;
            while (at < path.size() && !IsPathSeparator(path[at])) ++at;
        }
    } else if (HasDrive(path)) {
        // "C:a" stops here with 2: a drive without a root directory, which NormalizePathLexically
        // treats as a relative start.
        at = 2;
    }
    while (at < path.size() && IsPathSeparator(path[at])) ++at;
    return at;
}

// Digits come out lowest first and are appended in reverse. The do-while makes 0 print as "0", and
// 24 units hold the 20 digits of the largest 64-bit value. minDigits pads but never cuts: 7 with 2
// gives "07", 123 with 2 gives "123".
void AppendNumber(std::u16string& text, std::uint64_t value, int minDigits = 1) {
    char16_t digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < minDigits; ++i) text += u'0';
    while (count > 0) text += digits[--count];
}

std::u16string StampedName(std::u16string_view path, std::u16string_view infix, std::u16string_view stamp,
                           int attempt, std::u16string_view suffix) {
    std::u16string name(path);
    name += infix;
    name += stamp;
    // The first attempt carries no number, so attempt 3 for "storage.toml" ends as
    // "storage.toml.unreadable-20240131-235959-3".
    if (attempt > 1) {
        name += u'-';
        AppendNumber(name, static_cast<std::uint64_t>(attempt));
    }
    name += suffix;
    return name;
}

// "\\?\" and "\\.\": the caller chose the form Windows gets, so it is handed on as it is.
bool HasDevicePrefix(std::u16string_view path) {
    return path.size() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) &&
           (path[2] == u'?' || path[2] == u'.') && IsPathSeparator(path[3]);
}

// The element of a path that starts at `at`, with `at` moved past it; empty when a separator is there.
std::u16string_view ElementAt(std::u16string_view path, std::size_t& at) {
    // `at` stops on the separator, not behind it: "\\server\share" read from 2 gives "server" and
    // leaves `at` at 8, so the caller steps over it before reading the share.
    const std::size_t start = at;
    while (at < path.size() && !IsPathSeparator(path[at])) ++at;
    return path.substr(start, at - start);
}

}  // namespace

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::u16string_view ParentPath(std::u16string_view path) {
    const std::size_t root = RootLength(path);
    if (path.size() == root) return path;
    // Both loops stop at the root. "C:\a\\b" goes from 7 to 6 to 4, giving "C:\a". With a trailing
    // separator the first loop does not move, so "C:\a\" also gives "C:\a".
    std::size_t end = path.size();
    while (end > root && !IsPathSeparator(path[end - 1])) --end;  // the last element
    while (end > root && IsPathSeparator(path[end - 1])) --end;   // the separators before it
    return path.substr(0, end);
}

std::u16string_view FileNamePart(std::u16string_view path) {
    const std::size_t root = RootLength(path);
    std::size_t start = path.size();
    while (start > root && !IsPathSeparator(path[start - 1])) --start;
    return path.substr(start);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string joined(folder);
    // A backslash after a bare drive would change the meaning: "C:" and "x" must give "C:x",
    // relative to the drive's current folder, not "C:\x".
    if (!folder.empty() && !IsPathSeparator(folder.back()) && !(folder.size() == 2 && HasDrive(folder)))
        joined += u'\\';
    joined += name;
    return joined;
}

bool IsAbsolutePath(std::u16string_view path) {
    // Two leading separators are enough here, even without a share or with a device prefix;
    // ExtendedLengthPath sorts out those cases itself.
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) return true;
    return path.size() >= 3 && HasDrive(path) && IsPathSeparator(path[2]);
}

std::u16string NormalizePathLexically(std::u16string_view path) {
    const std::size_t rootLength = RootLength(path);
    std::u16string root(path.substr(0, rootLength));
    for (char16_t& c : root)
        if (c == u'/') c = u'\\';
    // Decides the fate of a ".." with nothing left to fold: "C:\..\b" becomes "C:\b", while
    // "C:..\b" stays as it is because the drive's current folder is unknown.
    const bool hasRootDirectory = rootLength > 0 && IsPathSeparator(path[rootLength - 1]);

    std::vector<std::u16string_view> elements;
    std::size_t at = rootLength;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsPathSeparator(path[end])) ++end;
        const std::u16string_view element = path.substr(at, end - at);
        if (element.empty() || element == u".") {
            // nothing
        } else if (element == u"..") {
            // A kept ".." must not be removed by the next one, or "..\..\b" would shrink to "b".
            // In "a\..\..\b" the first ".." removes "a" and the second is kept, giving "..\b".
            if (!elements.empty() && elements.back() != u"..") {
                elements.pop_back();
            } else if (!hasRootDirectory) {
                elements.push_back(element);  // above a relative start: kept
            }
        } else {
            elements.push_back(element);
        }
        at = end;
        while (at < path.size() && IsPathSeparator(path[at])) ++at;
    }

    std::u16string result = std::move(root);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) result += u'\\';
        result += elements[i];
    }
    // "a\.." and the empty path both fold to nothing; "." names the same folder and keeps the
    // result from being empty.
    if (result.empty()) result = u".";
    return result;
}

std::u16string ExtendedLengthPath(std::u16string_view path, std::size_t longestPlain) {
    // The length is taken before folding, so a long path that folds to a short one still gets the
    // prefix. The device test has to be here because IsAbsolutePath accepts such paths too:
    // "\\?\C:\a" would otherwise be read as server "?" and share "C:".
    if (path.size() <= longestPlain || HasDevicePrefix(path) || !IsAbsolutePath(path)) return std::u16string(path);

    std::u16string extended = u"\\\\?\\";
    std::size_t at = 0;
    // Either branch leaves `at` behind the root, and the separators there are skipped before a
    // single backslash is put in front. With two, RootLength would take the first folder for a
    // server name and protect it from "..".
    if (HasDrive(path)) {
        extended += path.substr(0, 2);
        at = 2;
    } else {
        // The server and the share form the root: ".." never leaves the share.
        at = 2;
        const std::u16string_view server = ElementAt(path, at);
        if (at < path.size()) ++at;  // the separator after the server
        const std::u16string_view share = ElementAt(path, at);
        // Without both names there is no share to build the "UNC" form from, so "\\server\" goes
        // back unchanged.
        if (server.empty() || share.empty()) return std::u16string(path);
        extended += u"UNC\\";
        extended += server;
        extended += u'\\';
        extended += share;
    }
    while (at < path.size() && IsPathSeparator(path[at])) ++at;
    // Below a root of one separator, NormalizePathLexically drops a ".." at the top and folds the rest.
    std::u16string rest = NormalizePathLexically(u"\\" + std::u16string(path.substr(at)));
    // Tests the original path because normalization has already removed a trailing separator from
    // `rest`. "\a. ." is trimmed to "\a"; the size limit keeps the leading backslash.
    if (!IsPathSeparator(path.back())) {
        while (rest.size() > 1 && (rest.back() == u'.' || rest.back() == u' ')) rest.pop_back();
        if (rest.size() > 1 && rest.back() == u'\\') rest.pop_back();  // the last element was all dots
    }
    extended += rest;
    return extended;
}

std::u16string FileBesideConfig(std::u16string_view configPath, std::u16string_view name) {
    return JoinPath(ParentPath(configPath), name);
}

std::u16string FormatFileStamp(const LocalTimeStamp& stamp) {
    std::u16string text;
    // A negative field counts as 0, since the cast to unsigned would turn -1 into a 20-digit
    // number. Fixed widths make the stamps sort by time as text.
    AppendNumber(text, static_cast<std::uint64_t>(stamp.year < 0 ? 0 : stamp.year), 4);
    AppendNumber(text, static_cast<std::uint64_t>(stamp.month < 0 ? 0 : stamp.month), 2);
    AppendNumber(text, static_cast<std::uint64_t>(stamp.day < 0 ? 0 : stamp.day), 2);
    text += u'-';
    AppendNumber(text, static_cast<std::uint64_t>(stamp.hour < 0 ? 0 : stamp.hour), 2);
    AppendNumber(text, static_cast<std::uint64_t>(stamp.minute < 0 ? 0 : stamp.minute), 2);
    AppendNumber(text, static_cast<std::uint64_t>(stamp.second < 0 ? 0 : stamp.second), 2);
    return text;
}

// Shares the ".bak" ending with session snapshots, but with a stamp from FormatFileStamp the unit
// before it is a digit, not '}', so IsSessionSnapshotName refuses it.
std::u16string BrokenFileName(std::u16string_view path, std::u16string_view stamp, int attempt) {
    return StampedName(path, u".broken-", stamp, attempt, u".bak");
}

std::u16string UnreadableStorageName(std::u16string_view path, std::u16string_view stamp, int attempt) {
    return StampedName(path, u".unreadable-", stamp, attempt, u"");
}

// Target "config.toml", process 4120 and counter 7 give "config.toml.4120-7.write-tmp". The caller
// has to vary the counter, or two writes of one process to one target get the same name.
std::u16string AtomicTemporaryName(std::u16string_view target, std::uint32_t processId, std::uint32_t counter) {
    std::u16string name(target);
    name += u'.';
    AppendNumber(name, processId);
    name += u'-';
    AppendNumber(name, counter);
    name += u".write-tmp";
    return name;
}

bool IsSessionSnapshotName(std::u16string_view fileName) {
    constexpr std::u16string_view kSuffix = u".bak";
    constexpr std::size_t kGuidChars = 38;  // braces, 32 hexadecimal digits and 4 dashes
    // The 2 stands for the dot before the brace and at least one unit of name. The length test
    // also keeps the subtractions below from wrapping around.
    if (!fileName.ends_with(kSuffix) || fileName.size() < kSuffix.size() + kGuidChars + 2) return false;
    const std::u16string_view guid = fileName.substr(fileName.size() - kSuffix.size() - kGuidChars, kGuidChars);
    if (fileName[fileName.size() - kSuffix.size() - kGuidChars - 1] != u'.' || guid.front() != u'{' || guid.back() != u'}')
        return false;
    for (std::size_t i = 1; i + 1 < guid.size(); ++i) {
        const char16_t c = guid[i];
        // Positions count the opening brace as 0, so the groups of 8, 4, 4, 4 and 12 digits put
        // the dashes at 9, 14, 19 and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) return false;
    }
    return true;
}

bool IsAtomicTemporaryName(std::u16string_view fileName) {
    constexpr std::u16string_view kSuffix = u".write-tmp";
    if (!fileName.ends_with(kSuffix)) return false;
    std::u16string_view rest = fileName.substr(0, fileName.size() - kSuffix.size());
    // Two runs of digits from the end, the first after '-', the second after '.', and a name before.
    const auto takeDigits = [&rest](char16_t separator) {
        std::size_t digits = 0;
        while (digits < rest.size() && rest[rest.size() - 1 - digits] >= u'0' && rest[rest.size() - 1 - digits] <= u'9')
            ++digits;
        // The test for digits reaching the start has to precede the index, which would otherwise
        // wrap around.
        if (digits == 0 || digits == rest.size() || rest[rest.size() - 1 - digits] != separator) return false;
        rest.remove_suffix(digits + 1);
        return true;
    };
    // Order matters, as each call shortens `rest`: "config.toml.4120-7" loses "-7", then ".4120",
    // and leaves "config.toml".
    return takeDigits(u'-') && takeDigits(u'.') && !rest.empty();
}

}  // namespace vn::config
