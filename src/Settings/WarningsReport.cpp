/*
 * Builds the report from localized templates and passes it to an output function that the caller
 * supplies.
 */
#include "Settings/WarningsReport.h"

#include "Base/Strings/LocalizedStrings.h"
#include "Base/Text/MessageFormat.h"
#include "Base/Text/Utf.h"

namespace vn::config {

std::u16string FormatWarningsReport(std::span<const ConfigIssue> repairIssues,
                                    std::span<const ConfigIssue> warningIssues) {
    if (repairIssues.empty() && warningIssues.empty()) return {};
    // Loaded once, because the same template serves every issue line.
    const std::u16string lineTemplate = base::LoadLocalizedString(base::StringId::ConfigWarningsReportLine);
    std::u16string report = base::LoadLocalizedString(base::StringId::ConfigWarningsReportHeader);
    report += u'\n';
    // The braces copy two spans, not the issues behind them, and their order puts repairs first.
    for (const auto list : {repairIssues, warningIssues}) {
        for (const ConfigIssue& issue : list) {
            report += base::FormatMessageText(lineTemplate,
                                             {base::Utf8ToUtf16(FormatIssueLocation(issue)), ConfigIssueText(issue)});
            report += u'\n';
        }
    }
    return report;
}

void ReportWarnings(std::span<const ConfigIssue> repairIssues, std::span<const ConfigIssue> warningIssues,
                    const std::function<void(std::u16string_view)>& printSystem) {
    if (repairIssues.empty() && warningIssues.empty()) return;
    // An empty function is skipped. The text is a temporary that dies when the call returns, so
    // the receiver must copy whatever it keeps.
    if (printSystem) printSystem(FormatWarningsReport(repairIssues, warningIssues));
}

}  // namespace vn::config
