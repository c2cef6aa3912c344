#pragma once
// Fills printf-style templates from the string tables (%s, %d, %u ...) without ever handing a
// translatable text to the C library's printf: each conversion takes the next typed argument, and a
// conversion that does not fit its argument (wrong kind, none left, unknown form) is copied into the
// output as plain text. A faulty translation therefore shows a visible mistake instead of reading
// memory it was never given.
//   %s %ls %S %hs %ws        text
//   %d %i                    signed integer        %u %x %X   unsigned integer (a negative one is
//   %c                       one character                    shown as its two's complement)
//   %f %e %g                 real (an integer argument is accepted)
//   %%                       a percent sign
// Flags "-", "0", "+", " ", a width and a precision (digits only) are honoured; the length modifiers
// h, l, ll, I64, z and j are accepted and ignored.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vn::app {

class PrintfArgument {
public:
    PrintfArgument(std::u16string_view text) : value_(text) {}
    PrintfArgument(const char16_t* text) : value_(std::u16string_view(text ? text : u"")) {}
    PrintfArgument(const std::u16string& text) : value_(std::u16string_view(text)) {}
    PrintfArgument(int value) : value_(static_cast<std::int64_t>(value)) {}
    PrintfArgument(long value) : value_(static_cast<std::int64_t>(value)) {}
    PrintfArgument(long long value) : value_(static_cast<std::int64_t>(value)) {}
    PrintfArgument(unsigned value) : value_(static_cast<std::uint64_t>(value)) {}
    PrintfArgument(unsigned long value) : value_(static_cast<std::uint64_t>(value)) {}
    PrintfArgument(unsigned long long value) : value_(static_cast<std::uint64_t>(value)) {}
    PrintfArgument(double value) : value_(value) {}

    const auto& Value() const { return value_; }

private:
    std::variant<std::u16string_view, std::int64_t, std::uint64_t, double> value_;
};

std::u16string FormatPrintfText(std::u16string_view templateText, std::span<const PrintfArgument> arguments);
std::u16string FormatPrintfText(std::u16string_view templateText, std::initializer_list<PrintfArgument> arguments);

}  // namespace vn::app
