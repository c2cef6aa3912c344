/*
 * Builds key records that lift the held Shift keys around a paste; with neither Shift held, the
 * keys come back unwrapped.
 */
#include "Input/TextOutput/ShiftRelease.h"

#include "Input/Injection/InputBuilders.h"

namespace vn::input {

void AppendShiftInputs(std::vector<InputRecord>& records, std::uint32_t mask, bool keyUp) {
    if ((mask & 0xFF) != 0) records.push_back(MakeKeyRecord(0xA0, keyUp));  // VK_LSHIFT
    // Mask 1 gives the left key only, 256 the right only and 257 both.
    if (mask >= 256) records.push_back(MakeKeyRecord(0xA1, keyUp));         // VK_RSHIFT
}

std::vector<InputRecord> WrapWithShiftRelease(const std::vector<InputRecord>& keys, bool leftShift, bool rightShift) {
    const std::uint32_t mask = (leftShift ? 1u : 0u) | (rightShift ? 256u : 0u);
    std::vector<InputRecord> records;
    // Room for two releases and two presses at most.
    records.reserve(keys.size() + 4);
    AppendShiftInputs(records, mask, true);
    records.insert(records.end(), keys.begin(), keys.end());
    AppendShiftInputs(records, mask, false);
    return records;
}

}  // namespace vn::input
