/*
 * Builds XML text in a memory buffer and passes it to the stream on Flush, so calls between
 * flushes only append to a string. A stack of open element names drives the indentation and
 * supplies the end tags. A start tag stays open until content or a child arrives, which lets
 * attributes be appended to it and an element without content shrink to the short form. Attribute
 * values, text and comment bodies go through one escaping routine, while element and attribute
 * names are written as given.
 */
#include "svg/xml_text_writer.h"

#include "io/strings.h"

namespace ostrel::svg {

namespace {

// Characters XML 1.0 allows; others are dropped.
bool allowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one character at a time, since the XML limits apply to code points and not to bytes.
void appendEscaped(std::string &out, std::string_view text, bool attribute)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = io::Utf8Next(text, pos);
        if (!allowed(c)) continue;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) out += "&quot;";
            else out += '"';
            break;
        // XML parsers turn a raw line break or tab in an attribute value into a blank, so both
        // become character references there.
        case '\n':
            if (attribute) out += "&#10;";
            else out += '\n';
            break;
        // A raw carriage return would be read back as a line feed, in text as well as in
        // attributes.
        case '\r': out += "&#13;"; break;
        case '\t':
            if (attribute) out += "&#9;";
            else out += '\t';
            break;
        default: io::AppendUtf8(out, c); break;
        }
    }
}

} // namespace

XmlTextWriter::XmlTextWriter(std::shared_ptr<io::Stream> stream) : stream_(std::move(stream)) {}

void XmlTextWriter::newLine()
{
    // Depth is the number of open elements. Start tags call this before their push and end tags
    // after their pop, so the two line up: two open parents give four blanks.
    out_ += '\n';
    out_.append(open_.size() * 2, ' ');
}

void XmlTextWriter::closeStartTag()
{
    if (!inStartTag_) return;
    out_ += '>';
    inStartTag_ = false;
}

void XmlTextWriter::WriteStartDocument()
{
    out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
}

void XmlTextWriter::WriteStartElement(std::string_view name)
{
    closeStartTag();
    if (!out_.empty()) newLine();
    out_ += '<';
    out_ += name;
    open_.emplace_back(name);
    hasText_.push_back(false);
    inStartTag_ = true;
}

void XmlTextWriter::WriteAttributeString(std::string_view name, std::string_view value)
{
    // Once the start tag is closed, the attribute is dropped silently.
    if (!inStartTag_) return;
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(out_, value, true);
    out_ += '"';
}

void XmlTextWriter::WriteString(std::string_view text)
{
    closeStartTag();
    if (!hasText_.empty()) hasText_.back() = true;
    appendEscaped(out_, text, false);
}

void XmlTextWriter::WriteComment(std::string_view text)
{
    closeStartTag();
    if (!out_.empty()) newLine();
    // "--" may not appear in a comment, nor may it end with "-".
    std::string body;
    // Each hyphen that follows a hyphen gets a blank before it, so "a--" becomes "a- -" and, after
    // the closing check, "a- - ".
    for (char c : text) {
        if (c == '-' && !body.empty() && body.back() == '-') body += ' ';
        body += c;
    }
    if (!body.empty() && body.back() == '-') body += ' ';
    out_ += "<!--";
    appendEscaped(out_, body, false);
    out_ += "-->";
}

void XmlTextWriter::WriteEndElement()
{
    if (open_.empty()) return;
    const std::string name = std::move(open_.back());
    open_.pop_back();
    const bool text = hasText_.back();
    hasText_.pop_back();
    if (inStartTag_) {
        out_ += " />";
        inStartTag_ = false;
        return;
    }
    if (!text) newLine();
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void XmlTextWriter::WriteEndDocument()
{
    while (!open_.empty()) WriteEndElement();
    out_ += '\n';
    Flush();
}

void XmlTextWriter::Flush()
{
    if (closed_ || !stream_) return;
    if (!out_.empty()) {
        stream_->Write(reinterpret_cast<const uint8_t *>(out_.data()), out_.size());
        out_.clear();
    }
    stream_->Flush();
}

void XmlTextWriter::Close()
{
    if (closed_) return;
    // Must come before closed_ is set, because Flush does nothing on a closed writer.
    Flush();
    if (stream_) stream_->Close();
    closed_ = true;
}

} // namespace ostrel::svg
