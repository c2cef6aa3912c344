#pragma once
// A steps document with one inline step table per line, so that step k (0-based) stands on line
// k + 2 and a test's expected messages can name lines.
#include <initializer_list>
#include <string>
#include <string_view>

namespace vn::scripting {

inline std::string Steps(std::initializer_list<std::string_view> steps) {
    std::string document = "steps = [\n";
    for (const std::string_view step : steps) {
        document += "  ";
        document += step;
        document += ",\n";
    }
    document += "]\n";
    return document;
}

}  // namespace vn::scripting
