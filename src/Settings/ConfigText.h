#pragma once
// The text of config.toml: the header comment, the document printed with toml++'s standard formatting
// (four-space indentation, literal strings wherever the text allows, multi-line strings for texts with
// line breaks), and the gesture names annotated beside gesture references.
#include <string>
#include <string_view>

#include "Settings/Toml.h"

#include "Settings/Settings.h"

namespace vn::config {

// Three comment lines and an empty line.
extern const std::string_view kConfigHeaderComment;

// The document as toml++ prints it, except for the texts that toml++ 3.3 would print so that they do
// not read back the same: a multi-line text that starts with a line feed (the parser drops a line feed
// right after the opening quotes) or that holds three single quotes in a row (which end a multi-line
// literal string). Those are printed as multi-line basic strings with the first line feed escaped.
// Keys that it would print bare although they hold tabs, line feeds or single quotes are printed as
// basic strings.
std::string PrintTomlDocument(toml::table document);

// The whole file: header comment, printed WriteSettings document, gesture references annotated.
std::string FormatConfigText(const Settings& settings);

}  // namespace vn::config
