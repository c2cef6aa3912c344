#pragma once
// The warnings report written to the System output stream after a load or reload: a header line and one
// line per issue, the repairs first and then the warnings, each in the order raised.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Settings/ConfigIssue.h"

namespace vn::config {

// The whole report (header and issue lines, each ended by a line feed); empty when both lists are.
std::u16string FormatWarningsReport(std::span<const ConfigIssue> repairIssues,
                                    std::span<const ConfigIssue> warningIssues);

// Hands the report to `printSystem` (the System output stream) in one call, or does nothing when both
// lists are empty: a load without issues writes no report, not even the header.
void ReportWarnings(std::span<const ConfigIssue> repairIssues, std::span<const ConfigIssue> warningIssues,
                    const std::function<void(std::u16string_view)>& printSystem);

}  // namespace vn::config
