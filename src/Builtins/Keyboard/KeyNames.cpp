/*
 * Holds the fixed table of key names and the small character tests that key parsing builds on.
 * Lookups go through the table from the top in both directions, so where several names share a
 * code, row order decides which name is given back. Nothing here changes at run time.
 */
#include "Builtins/Keyboard/KeyNames.h"

#include <array>

#include "Base/Text/OrdinalCase.h"

namespace vn::scripting {
namespace {

// Aliases share a code: 8 has BACKSPACE, BS and BKSP. Adding a row means raising kKeyNameCount
// too: too small a count doesn't compile, too large a one leaves rows with an empty name and code
// 0. A name of more than 10 units also needs the limit in LookUpKeyName raised.
constexpr std::array<KeyNameRow, kKeyNameCount> kKeyNames{{
    {u"ENTER", 13},      {u"ESC", 27},       {u"ESCAPE", 27},    {u"TAB", 9},          {u"DELETE", 46},
    {u"DEL", 46},        {u"BACKSPACE", 8},  {u"BS", 8},         {u"BKSP", 8},         {u"SPACE", 32},
    {u"HOME", 36},       {u"END", 35},       {u"LEFT", 37},      {u"RIGHT", 39},       {u"UP", 38},
    {u"DOWN", 40},       {u"F1", 112},       {u"F2", 113},       {u"F3", 114},         {u"F4", 115},
    {u"F5", 116},        {u"F6", 117},       {u"F7", 118},       {u"F8", 119},         {u"F9", 120},
    {u"F10", 121},       {u"F11", 122},      {u"F12", 123},      {u"F13", 124},        {u"F14", 125},
    {u"F15", 126},       {u"F16", 127},      {u"F17", 128},      {u"F18", 129},        {u"F19", 130},
    {u"F20", 131},       {u"F21", 132},      {u"F22", 133},      {u"F23", 134},        {u"F24", 135},
    {u"PRTSC", 44},      {u"INSERT", 45},    {u"INS", 45},       {u"CAPSLOCK", 20},    {u"NUMLOCK", 144},
    {u"SCROLLLOCK", 145}, {u"PGUP", 33},     {u"PGDN", 34},      {u"BREAK", 3},        {u"HELP", 47},
    {u"CLEAR", 12},      {u"NUMPAD0", 96},   {u"NUMPAD1", 97},   {u"NUMPAD2", 98},     {u"NUMPAD3", 99},
    {u"NUMPAD4", 100},   {u"NUMPAD5", 101},  {u"NUMPAD6", 102},  {u"NUMPAD7", 103},    {u"NUMPAD8", 104},
    {u"NUMPAD9", 105},   {u"MULTIPLY", 106}, {u"ADD", 107},      {u"SEPARATOR", 108},  {u"SUBTRACT", 109},
    {u"DECIMAL", 110},   {u"DIVIDE", 111},
}};

}  // namespace

// The span views static data, so it stays valid for the whole run of the program.
std::span<const KeyNameRow> KeyNameTable() noexcept { return kKeyNames; }

std::optional<std::uint8_t> LookUpKeyName(std::u16string_view name) noexcept {
    // The longest name has 10 units; anything longer cannot match, and skipping it keeps a long
    // braced text from costing a comparison per row.
    if (name.empty() || name.size() > 10) return std::nullopt;
    // No name occurs twice, so the first match is the only one; "f5" and "F5" both give 116.
    for (const KeyNameRow& row : kKeyNames)
        if (base::EqualsOrdinalIgnoreCase(row.name, name)) return row.virtualKey;
    return std::nullopt;
}

// The first row wins: 46 gives DELETE, not DEL. Letters and digits have no rows, so 65 gives an
// empty name and callers must handle those codes themselves.
std::u16string_view KeyNameOfVirtualKey(int virtualKey) noexcept {
    for (const KeyNameRow& row : kKeyNames)
        if (row.virtualKey == virtualKey) return row.name;
    return {};
}

// ParseKeyCombo stops reading prefixes at the first 0, so 0 must keep meaning "not a prefix".
std::uint8_t ModifierOfPrefix(char16_t unit) noexcept {
    switch (unit) {
        case u'^': return kKeyModifierCtrl;
        case u'+': return kKeyModifierShift;
        case u'%': return kKeyModifierAlt;
        case u'@': return kKeyModifierWin;
        default: return 0;
    }
}

bool IsAsciiDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
// Accepts both cases; a lowercase letter needs AsciiUpper before its code serves as a virtual key.
bool IsAsciiLetter(char16_t unit) noexcept {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}
// "a" is 97 and becomes 65; a unit outside a to z comes back unchanged.
char16_t AsciiUpper(char16_t unit) noexcept {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

}  // namespace vn::scripting
