#pragma once
// Choosing the shipped language that serves a wanted Windows language identifier (LANGID).
#include <cstdint>
#include <span>

namespace vn::base {

inline constexpr std::uint16_t kEnglishUnitedStates = 1033;

constexpr std::uint16_t PrimaryLanguage(std::uint16_t langId) { return langId & 0x3FF; }
constexpr std::uint16_t SubLanguage(std::uint16_t langId) { return langId >> 10; }

// Chinese identifiers split into two script families that must never stand in for each other:
// traditional (Taiwan, Hong Kong, Macao and the zh-Hant range) and simplified (everything else).
bool IsTraditionalChinese(std::uint16_t langId);

// The wanted identifier when the list has it; else the first entry of the same primary language
// (for Chinese, also of the same script family); else 1033. The list is in resource order (ascending).
std::uint16_t MatchUiLanguage(std::uint16_t wanted, std::span<const std::uint16_t> shipped);

// A language identifier from LocaleNameToLCID that names no usable culture: 0, the custom-locale
// values, or a zero language half.
bool IsUnusableLcid(std::uint32_t lcid);

}  // namespace vn::base
