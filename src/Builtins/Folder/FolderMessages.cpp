/*
 * Turns a message id and a path into one System line, falling back to the bare path when neither
 * the localized nor the English text formats.
 */
#include "Builtins/Folder/FolderMessages.h"

#include <optional>
#include <string>

#include "Base/Diagnostics/DiagnosticPrint.h"
#include "Base/Text/PrintfFormat.h"

namespace vn::scripting {
namespace {
constexpr std::size_t kLongestLine = 2047;
}

void LogFolderMessage(base::StringId id, std::u16string_view path) {
    std::optional<std::u16string> line = base::FormatPrintfText(base::LoadLocalizedString(id, 1024), {path});
    if (!line) line = base::FormatPrintfText(base::EnglishText(id), {path});
    if (!line) line = std::u16string(path);
    // Cut after formatting, so text behind a long path can be lost.
    if (line->size() > kLongestLine) line->resize(kLongestLine);
    base::PrintSystemLine(*line);
}

}  // namespace vn::scripting
