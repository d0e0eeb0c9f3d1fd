// A streaming XML text writer: declaration, elements, attributes, text and comments, indented
// by two blanks a level, escaped so that the output is always well-formed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/stream.h"

namespace ostrel::svg {

class XmlTextWriter {
public:
    explicit XmlTextWriter(std::shared_ptr<io::Stream> stream);
    virtual ~XmlTextWriter() = default;
    XmlTextWriter(const XmlTextWriter &) = delete;
    XmlTextWriter &operator=(const XmlTextWriter &) = delete;

    void WriteStartDocument();
    void WriteStartElement(std::string_view name);
    // An attribute of the element just started (before any content of it).
    void WriteAttributeString(std::string_view name, std::string_view value);
    void WriteString(std::string_view text);
    void WriteComment(std::string_view text);
    void WriteEndElement();
    // Closes every open element and writes the text out.
    void WriteEndDocument();
    void Flush();
    // Flushes and closes the stream.
    void Close();

private:
    void closeStartTag();
    void newLine();

    std::shared_ptr<io::Stream> stream_;
    std::string out_;
    std::vector<std::string> open_;
    bool inStartTag_ = false;
    // Whether the innermost open element holds text (its end tag then stays on its line).
    std::vector<bool> hasText_;
    bool closed_ = false;
};

} // namespace ostrel::svg
