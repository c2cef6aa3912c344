// The ten File builtins that test, copy, move, delete and rename files and read their size, dates and
// versions. They act on files only: a folder is never copied, moved, deleted or renamed here. A
// refused operation is an answer with one line on the System stream; the readers of size, dates and
// versions answer -1 or empty text silently.
#include "Base/Text/PrintfFormat.h"
#include "Builtins/DateTime/IsoDateTime.h"
#include "Builtins/File/FileFacts.h"
#include "Builtins/File/PathParts.h"
#include "Builtins/File/TextFileDecoding.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {

using base::StringId;

std::u16string FileTimeToUtcIsoText(std::uint64_t fileTime) {
    const auto utc = UtcCalendarTimeOfFileTime(fileTime);
    if (!utc) return {};
    return FormatUtcIsoDateTime(utc->year, utc->month, utc->day, utc->hour, utc->minute, utc->second);
}

std::u16string FormatVersionQuad(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    // 0x000A0000 and 0x585D0001 split into 10, 0, 22621 and 1. The parts are widened to 64 bits
    // for the formatter's argument list, but none exceeds 65535, so %u fits.
    const std::uint64_t parts[] = {mostSignificant >> 16, mostSignificant & 0xFFFF, leastSignificant >> 16,
                                   leastSignificant & 0xFFFF};
    return base::FormatPrintfText(u"%u.%u.%u.%u", {parts[0], parts[1], parts[2], parts[3]}, 63).value_or(u"");
}

namespace {

enum class FileTime : std::uint8_t { Creation, LastWrite };
enum class FileVersion : std::uint8_t { File, Product };

// Shared body of the two date builtins; id selects the argument rules and which selects the time.
// A missing file, a folder and a time without a calendar form all give empty text, so a script
// cannot tell them apart.
BuiltinResult GetFileTimeText(BuiltinId id, std::span<const Value> args, FileTime which) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const auto data = GetFileAttributeData(args[0].AsText());
    std::u16string text;
    if (data && !data->isFolder)
        text = FileTimeToUtcIsoText(which == FileTime::Creation ? data->creationTime : data->lastWriteTime);
    result.value = Value::Text(std::move(text));
    return result;
}

BuiltinResult GetFileVersionText(BuiltinId id, std::span<const Value> args, FileVersion which) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    const auto words = ReadFileVersionWords(args[0].AsText());
    std::u16string text;
    if (words) {
        text = which == FileVersion::File ? FormatVersionQuad(words->fileMs, words->fileLs)
                                          : FormatVersionQuad(words->productMs, words->productLs);
    }
    result.value = Value::Text(std::move(text));
    return result;
}

}  // namespace

BuiltinResult Bi_FileExists(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileExists, args, result)) return result;
    // False covers more than absence: a folder, another kind of object and a path whose status
    // could not be determined all give it too.
    result.value = Value::Bool(QueryPathStatus(args[0].AsText()) == PathStatus::RegularFile);
    return result;
}

BuiltinResult Bi_FileCopy(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileCopy, args, result)) return result;
    const std::u16string_view source = args[0].AsText(), destination = args[1].AsText();
    const bool overwrite = args[2].AsBool();
    // False is set before the first check, so each early return below already carries the refusal
    // and only a finished copy changes it.
    result.value = Value::Bool(false);
    if (QueryPathStatus(source) != PathStatus::RegularFile) {
        LogFileMessage(StringId::FileCopySourceNotFound, source);
        return result;
    }
    // This look serves the precise message. An undetermined destination counts as not existing
    // here and goes on to CopyFileTo, which gets the overwrite flag as well. With overwrite the
    // destination is not queried at all.
    if (!overwrite && SomethingExists(QueryPathStatus(destination))) {
        LogFileMessage(StringId::FileCopyDestinationExists, destination);
        return result;
    }
    if (CopyFileTo(source, destination, overwrite)) {
        result.value = Value::Bool(true);
    } else {
        LogFileMessage(StringId::FileCopyFailed, source, destination);
    }
    return result;
}

BuiltinResult Bi_FileMove(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileMove, args, result)) return result;
    const std::u16string_view source = args[0].AsText(), destination = args[1].AsText();
    const bool overwrite = args[2].AsBool();
    result.value = Value::Bool(false);
    if (QueryPathStatus(source) != PathStatus::RegularFile) {
        LogFileMessage(StringId::FileMoveSourceNotFound, source);
        return result;
    }
    const bool destinationExists = SomethingExists(QueryPathStatus(destination));
    // Source and destination can be one file under two spellings, as when "a.txt" moves to "A.txt"
    // on a file system that ignores case. Such a move is no replacement, so it skips both the
    // overwrite and the read-only refusal. AreSameFile also says false when either path cannot be
    // opened; the destination then counts as a different file.
    const bool sameFile = destinationExists && AreSameFile(source, destination);
    if (destinationExists && !sameFile) {
        if (!overwrite) {
            LogFileMessage(StringId::FileMoveDestinationExists, destination);
            return result;
        }
        // Windows refuses to replace a read-only file; not every platform layer does, so it is refused here.
        if (IsReadOnlyFile(destination)) {
            LogFileMessage(StringId::FileMoveFailed, source, destination);
            return result;
        }
    }
    // MoveFileTo gets overwrite too, so without it a file that appears at the destination after
    // the query above is still not replaced.
    if (MoveFileTo(source, destination, overwrite)) {
        result.value = Value::Bool(true);
    } else {
        LogFileMessage(StringId::FileMoveFailed, source, destination);
    }
    return result;
}

BuiltinResult Bi_FileDelete(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileDelete, args, result)) return result;
    const std::u16string_view path = args[0].AsText();
    result.value = Value::Bool(false);
    // The status follows links but the delete does not: a link to a regular file passes as
    // RegularFile, and DeleteFileForGood then removes the link and leaves its target.
    switch (QueryPathStatus(path)) {
        // The goal is that no file is there, so deleting twice answers true both times, without a
        // message.
        case PathStatus::NotFound: result.value = Value::Bool(true); break;  // already gone
        // Not being able to look, for example when access is denied, is no proof that the file is
        // gone, so this must not share the NotFound answer.
        case PathStatus::Undetermined: LogFileMessage(StringId::FileDeleteFailed, path); break;
        case PathStatus::RegularFile:
            if (DeleteFileForGood(path)) result.value = Value::Bool(true);
            else LogFileMessage(StringId::FileDeleteFailed, path);
            break;
        case PathStatus::Folder:
        case PathStatus::Other: LogFileMessage(StringId::FileDeleteNotAFile, path); break;
    }
    return result;
}

BuiltinResult Bi_FileRename(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileRename, args, result)) return result;
    const std::u16string_view path = args[0].AsText(), newName = args[1].AsText();
    // A separator in the name is a wrong argument and fails the run, unlike the refusals below,
    // which answer false with a message. It is tested before the disk is touched, so the error
    // does not depend on whether the file exists.
    if (newName.find_first_of(u"\\/") != std::u16string_view::npos) {
        result.Fail(StringId::FileRenameNewNameHasSeparator);
        return result;
    }
    result.value = Value::Bool(false);
    // File names hold no colon: "D:x.txt" or "name:stream" would leave the folder or write a stream.
    if (newName.find(u':') != std::u16string_view::npos) {
        LogFileMessage(StringId::FileRenameFailed, path);
        return result;
    }
    if (QueryPathStatus(path) != PathStatus::RegularFile) {
        LogFileMessage(StringId::FileRenameNotFound, path);
        return result;
    }
    // The file's folder joined with the new name (no separator or drive can be in it by now).
    const std::u16string target = CombinePathText(PathFolderPart(path), newName);
    // The target may exist when it is the file itself: renaming "readme.txt" to "README.txt" finds
    // the old entry where case is ignored, and AreSameFile lets that through.
    if (SomethingExists(QueryPathStatus(target)) && !AreSameFile(path, target)) {
        LogFileMessage(StringId::FileRenameTargetExists, target);
        return result;
    }
    // RenameFileTo never replaces, so a file created at the target after the check makes the
    // rename fail instead of being lost.
    if (RenameFileTo(path, target)) {
        result.value = Value::Bool(true);
    } else {
        LogFileMessage(StringId::FileRenameFailed, path);
    }
    return result;
}

BuiltinResult Bi_FileGetSize(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileGetSize, args, result)) return result;
    const auto data = GetFileAttributeData(args[0].AsText());
    // The condition covers both tests, so data is read only when present. -1 keeps a failed query
    // or a folder apart from an empty file, whose size is 0.
    result.value = Value::Integer(data && !data->isFolder ? static_cast<std::int64_t>(data->size) : -1);
    return result;
}

BuiltinResult Bi_FileGetCreationDate(std::span<const Value> args, ExecutionContext&) {
    return GetFileTimeText(BuiltinId::FileGetCreationDate, args, FileTime::Creation);
}

BuiltinResult Bi_FileGetModifiedDate(std::span<const Value> args, ExecutionContext&) {
    return GetFileTimeText(BuiltinId::FileGetModifiedDate, args, FileTime::LastWrite);
}

BuiltinResult Bi_FileGetVersion(std::span<const Value> args, ExecutionContext&) {
    return GetFileVersionText(BuiltinId::FileGetVersion, args, FileVersion::File);
}

BuiltinResult Bi_FileGetProductVersion(std::span<const Value> args, ExecutionContext&) {
    return GetFileVersionText(BuiltinId::FileGetProductVersion, args, FileVersion::Product);
}

}  // namespace vn::scripting
