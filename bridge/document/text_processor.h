// Plain text of multiline texts: the inline format codes removed.
#pragma once

#include <optional>
#include <string>

namespace ostrel::document::TextProcessor {

// The plain text of a multiline text: paragraphs become line feeds, escaped characters stay,
// format codes and grouping braces go. None stays none.
std::optional<std::string> Parse(const std::optional<std::string> &text);

// The text without colour and font codes; paragraph codes become line feeds.
std::string Unescape(const std::string &text);

} // namespace ostrel::document::TextProcessor
