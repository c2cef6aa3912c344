// The FolderWatch builtins: the script side of the process's folder-watch service, reached through its
// registration. A watch that can't be started is answered with false and one System line.
#include <cstdint>
#include <string>

#include "Base/Text/Utf.h"
#include "Builtins/Folder/FolderMessages.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"
#include "Scripting/Builtins/EnumeratedListEntry.h"
#include "Scripting/ExecutionContext.h"
#include "Scripting/Services/ScriptServices.h"

namespace vn::scripting {

// The argument check fills the result itself when it fails, so each builtin here can return at
// once and never reaches the service with bad arguments.
BuiltinResult Bi_FolderWatchCreate(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderWatchCreate, args, result)) return result;
    const std::u16string& path = args[1].AsText();
    // Only the low 32 bits are the change filter.
    const auto filter = static_cast<std::uint32_t>(static_cast<std::uint64_t>(args[3].AsInteger()));
    // The cast keeps the bit pattern: a script value of 0x100000010 arrives as 0x10, and -1 as all
    // 32 bits set. The last text is handed over in UTF-8, the name and path stay UTF-16.
    const bool created = ProcessFolderWatches().Create(args[0].AsText(), path, args[2].AsBool(), filter,
                                                       base::Utf16ToUtf8(args[4].AsText()));
    if (!created) LogFolderMessage(base::StringId::FolderWatchOpenFailed, path);
    result.value = Value::Bool(created);
    return result;
}

// The service's answer goes straight to the script; unlike a failed create, a false here writes no
// log line.
BuiltinResult Bi_FolderWatchDelete(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderWatchDelete, args, result)) return result;
    result.value = Value::Bool(ProcessFolderWatches().Delete(args[0].AsText()));
    return result;
}

// The answer is true even when there was no watch to delete.
BuiltinResult Bi_FolderWatchDeleteAll(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderWatchDeleteAll, args, result)) return result;
    ProcessFolderWatches().DeleteAll();
    result.value = Value::Bool(true);
    return result;
}

// Replaces the run's name list with a fresh copy and returns its size, so the count and the
// indexes a script then walks belong to the same list.
BuiltinResult Bi_FolderWatchGetCount(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderWatchGetCount, args, result)) return result;
    context.enumeratedFolderWatchNames = ProcessFolderWatches().ListNames();
    result.value = Value::Integer(static_cast<std::int64_t>(context.enumeratedFolderWatchNames.size()));
    return result;
}

// Reads the list the last count stored in this context, without asking the service: a watch
// deleted since then still has its name here.
BuiltinResult Bi_FolderWatchGetEnumeratedNameAt(std::span<const Value> args, ExecutionContext& context) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FolderWatchGetEnumeratedNameAt, args, result)) return result;
    result.value = EnumeratedTextAt(context.enumeratedFolderWatchNames, args[0].AsInteger());
    return result;
}

}  // namespace vn::scripting
