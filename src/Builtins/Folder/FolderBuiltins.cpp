// The Folder builtins: test, create, rename, delete and list folders, on the path text exactly as the
// script gives it. Apart from the argument checks and FolderRename's name check they never fail a run:
// a problem is one System line and the answer false (or -1).
#include <cstdint>
#include <string>
#include <vector>

#include "Builtins/File/FileOperations.h"
#include "Builtins/File/PathParts.h"
#include "Builtins/Folder/FolderMessages.h"
#include "Builtins/Folder/FolderOperations.h"
#include "Builtins/Folder/FolderWalk.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Builtins/EnumeratedListEntry.h"
#include "Scripting/ExecutionContext.h"

namespace vn::scripting {
namespace {

using base::StringId;

BuiltinResult Answer(bool value) {
    BuiltinResult result;
    result.value = Value::Bool(value);
    return result;
}

}  // namespace

// Links are followed, so a link to a folder answers true. A path whose status can't be determined
// answers false, just as a missing one does, with no message.
BuiltinResult Bi_FolderExists(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderExists, args, result)) return result;
    return Answer(QueryPathStatus(args[0].AsText()) == PathStatus::Folder);
}

BuiltinResult Bi_FolderCreate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderCreate, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    // Looked up first so that an existing folder answers true without a create, and a file in the
    // way gets its own message instead of the general failure.
    const PathStatus status = QueryPathStatus(path);
    if (status == PathStatus::Folder) return Answer(true);
    if (SomethingExists(status)) {
        LogFolderMessage(StringId::FolderCreateFileExists, path);
        return Answer(false);
    }
    if (CreateFolderChain(path) != kFolderErrorNone) {
        LogFolderMessage(StringId::FolderCreateFailed, path);
        return Answer(false);
    }
    return Answer(true);
}

BuiltinResult Bi_FolderRename(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderRename, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    const std::u16string& newName = args[1].AsText();
    // The new name is joined to the old parent folder below, so a separator in it would turn the
    // rename into a move elsewhere.
    if (newName.find_first_of(u"\\/") != std::u16string::npos) {
        result.Fail(StringId::FolderRenameNewNameHasSeparator);
        return result;
    }
    if (QueryPathStatus(path) != PathStatus::Folder) {
        LogFolderMessage(StringId::FolderRenameNotFound, path);
        return Answer(false);
    }
    const std::u16string target = CombinePathText(PathFolderPart(path), newName);
    // A change of letter case only names the same object and passes.
    if (SomethingExists(QueryPathStatus(target)) && !AreSameFile(path, target)) {
        LogFolderMessage(StringId::FolderRenameTargetExists, target);
        return Answer(false);
    }
    // On Win32 this moves without the replace flag, so something that appears at the target after
    // the check above makes the rename fail and is not overwritten.
    if (!RenameFileTo(path, target)) {
        LogFolderMessage(StringId::FolderRenameFailed, path);
        return Answer(false);
    }
    return Answer(true);
}

BuiltinResult Bi_FolderDelete(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderDelete, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    const bool recursive = args[1].AsBool();
    const PathStatus status = QueryPathStatus(path);
    // Nothing to delete counts as deleted, so a repeated call answers true without a message.
    if (status == PathStatus::NotFound) return Answer(true);
    // A folder that can't be looked at has not been deleted: saying so is the only honest answer.
    if (status == PathStatus::Undetermined) {
        LogFolderMessage(StringId::FolderDeleteFailed, path);
        return Answer(false);
    }
    if (status != PathStatus::Folder) {
        LogFolderMessage(StringId::FolderDeleteNotAFolder, path);
        return Answer(false);
    }
    // Tried before any walk because the status check follows links: path may be a link to a
    // folder, and this removes the link alone, leaving the target's contents untouched.
    std::uint32_t error = RemoveFolderEntry(path);
    // Only the not-empty error starts the walk; another one, such as access denied, goes straight
    // to the message.
    if (recursive && error == kFolderErrorNotEmpty) {
        error = DeleteFolderContents(path, context.stopToken);
        if (error == kFolderErrorNone) error = RemoveEmptiedFolder(path, context.stopToken);
    }
    if (error == kFolderErrorNone) return Answer(true);
    // A folder still not empty after a recursive delete gets the general message; the not-empty
    // one fits only a call that did not ask for the contents to go.
    LogFolderMessage(!recursive && error == kFolderErrorNotEmpty ? StringId::FolderDeleteNotEmpty
                                                                 : StringId::FolderDeleteFailed,
                     path);
    return Answer(false);
}

BuiltinResult Bi_FolderEnumerateAll(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderEnumerateAll, args, result)) return result;
    const std::u16string& path = args[0].AsText();
    // Cleared before the listing, so a failure leaves no paths from an earlier call. A failed
    // argument check returns above and keeps the old list.
    context.enumeratedFolderPaths.clear();
    std::vector<std::u16string> paths;
    // Paths gather in a local vector and reach the context only on success. An empty folder, or
    // one whose listing is refused, succeeds with the count 0, not -1.
    if (QueryPathStatus(path) != PathStatus::Folder ||
        EnumerateFolderPaths(path, args[1].AsBool(), paths) != kFolderErrorNone) {
        LogFolderMessage(StringId::FolderEnumerateFailed, path);
        result.value = Value::Integer(-1);
        return result;
    }
    context.enumeratedFolderPaths = std::move(paths);
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedFolderPaths.size()));
    return result;
}

// Reads the list the last FolderEnumerateAll left in this context without looking at the disk, so
// a path may have gone since.
BuiltinResult Bi_FolderGetEnumeratedPathAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderGetEnumeratedPathAt, args, result)) return result;
    result.value = EnumeratedTextAt(context.enumeratedFolderPaths, args[0].AsInteger());
    return result;
}

}  // namespace vn::scripting
