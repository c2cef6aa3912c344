// The five path builtins: the text of a path taken apart or joined, never the file system.
#include "Builtins/File/PathParts.h"
#include "Scripting/Builtins/BuiltinHandlers.h"
#include "Scripting/Builtins/BuiltinSignatures.h"

namespace vn::scripting {
namespace {

using PathPartFunction = std::u16string_view (*)(std::u16string_view);

// The body of the four one-argument builtins: the argument check, then the part as a new Text.
BuiltinResult ApplyPathPartFunction(BuiltinId id, std::span<const Value> args, PathPartFunction part) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(id, args, result)) return result;
    result.value = Value::Text(part(args[0].AsText()));
    return result;
}

}  // namespace

BuiltinResult Bi_FileGetName(std::span<const Value> args, ExecutionContext&) {
    return ApplyPathPartFunction(BuiltinId::FileGetName, args, &PathNamePart);
}

BuiltinResult Bi_FileGetNameWithoutExtension(std::span<const Value> args, ExecutionContext&) {
    return ApplyPathPartFunction(BuiltinId::FileGetNameWithoutExtension, args, &PathStemPart);
}

BuiltinResult Bi_FileGetExtension(std::span<const Value> args, ExecutionContext&) {
    return ApplyPathPartFunction(BuiltinId::FileGetExtension, args, &PathExtensionPart);
}

BuiltinResult Bi_FileGetFolder(std::span<const Value> args, ExecutionContext&) {
    return ApplyPathPartFunction(BuiltinId::FileGetFolder, args, &PathFolderPart);
}

BuiltinResult Bi_FileCombinePath(std::span<const Value> args, ExecutionContext&) {
    BuiltinResult result;
    if (!CheckBuiltinArguments(BuiltinId::FileCombinePath, args, result)) return result;
    result.value = Value::Text(CombinePathText(args[0].AsText(), args[1].AsText()));
    return result;
}

}  // namespace vn::scripting
