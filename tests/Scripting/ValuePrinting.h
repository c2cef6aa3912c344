#pragma once
// Lets GoogleTest show a Value in a failure message as its type and canonical text.
#include <ostream>

#include "Base/Text/Utf.h"
#include "Scripting/Value.h"

namespace vn::scripting {

inline void PrintTo(const Value& value, std::ostream* os) {
    static constexpr const char* kNames[] = {"Bool", "Integer", "Real", "Text", "Window", "Any"};
    *os << kNames[static_cast<int>(value.Type())] << ' ' << base::Utf16ToUtf8(ValueToText(value));
}

}  // namespace vn::scripting
