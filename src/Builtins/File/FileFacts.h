#pragma once
// The texts of a file's facts: its times as UTC ISO 8601 text and its versions as four numbers.
// Thread: any; pure functions.
#include <cstdint>
#include <string>

namespace vn::scripting {

// "2026-10-01T18:05:09Z": the UTC calendar fields of a file time, milliseconds dropped; empty text when
// the time has no calendar form.
std::u16string FileTimeToUtcIsoText(std::uint64_t fileTime);

// "10.0.22621.1": the high and low 16 bits of the most and then the least significant word, unsigned.
std::u16string FormatVersionQuad(std::uint32_t mostSignificant, std::uint32_t leastSignificant);

}  // namespace vn::scripting
