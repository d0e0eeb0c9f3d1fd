// A named colour from a colour book.
#pragma once

#include <string>

#include "document/color.h"
#include "document/dxf_class.h"
#include "document/non_graphical_object.h"

namespace ostrel::document {

// A colour of a colour book, named "{BookName}${ColorName}".
class BookColor : public NonGraphicalObject, public IDxfClassDefined {
public:
    BookColor() = default;
    explicit BookColor(const std::string &name) { SetName(name); }
    BookColor(const std::string &name, const std::string &bookName)
    {
        SetName(name);
        BookName = bookName;
    }

    std::string ColorName;
    std::string BookName;

    // DXF 62, 420.
    Color GetColor() const { return color_; }
    void SetColor(Color color) { color_ = color; }

    // "{BookName}${ColorName}" when ColorName is set, else empty.
    std::string Name() const override;
    // A name with "$" is stored and split into book and colour name; any other name only sets
    // ColorName.
    void SetName(const std::string &name) override;

    std::string ObjectName() const override { return "DBCOLOR"; }
    std::string SubclassMarker() const override { return "AcDbColor"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.BookColor"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<BookColor>(new BookColor(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("BookColor");
    }

protected:
    BookColor(const BookColor &other) = default;

private:
    Color color_;
};

} // namespace ostrel::document
