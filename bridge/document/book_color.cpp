/*
 * Joins a book name and a colour name with "$" and splits them again.
 */
#include "document/book_color.h"

namespace ostrel::document {

std::string BookColor::Name() const
{
    if (ColorName.empty()) return {};
    return BookName + "$" + ColorName;
}

void BookColor::SetName(const std::string &name)
{
    // "Book$Red" splits at index 4; plain "Red" leaves BookName unchanged.
    size_t first = name.find('$');
    if (first == std::string::npos) {
        ColorName = name;
        return;
    }
    NonGraphicalObject::SetName(name);
    BookName = name.substr(0, first);
    ColorName = name.substr(name.rfind('$') + 1);
}

} // namespace ostrel::document
