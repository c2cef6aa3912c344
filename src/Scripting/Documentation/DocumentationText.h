#pragma once
// The documentation texts of builtins and named constants by string id (a builtin's textIdBase + k, a
// constant group's id, ConstantDocumentationId): their English text, and the text in the user
// interface language with English as its default. Safe on any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace vn::scripting {

// The English text of a documentation id, or an empty view for any other id. The native build shows
// this; the Windows build's string tables hold the same texts and fall back to it.
std::u16string_view DocumentationEnglishText(std::uint32_t id) noexcept;

// The text in the user interface language (falling back per text to the nearest shipped language,
// then English), at most 2,047 units as the editor shows it; empty for an id without a text.
std::u16string LoadDocumentationText(std::uint32_t id);

}  // namespace vn::scripting
