// Text styles: the font files and the default size and shape of texts.
#pragma once

#include <optional>

#include "document/table_entry.h"

namespace ostrel::document {

// The named values are single bits and can be combined: IsShape with VerticalText is 1 + 4 = 5.
// Test one bit with a mask, as IsShapeFile does, since comparing for equality fails once another
// bit is set.
enum class StyleFlags : int32_t {
    None = 0,
    IsShape = 1,
    VerticalText = 4,
    XrefDependent = 16,
    XrefResolved = 32,
    Referenced = 64,
};

// Two separate bits again, so a text mirrored both ways has the value 6, which has no name here.
enum class TextMirrorFlag : int16_t {
    None = 0,
    Backward = 2,
    UpsideDown = 4,
};

// Bold and italic add up to 3; Regular is the absence of both bits.
enum class FontFlags : int32_t {
    Regular = 0,
    Italic = 1,
    Bold = 2,
};

class TextStyle : public TableEntry {
public:
    static constexpr const char *DefaultName = "Standard";

    TextStyle() = default;
    explicit TextStyle(const std::string &name) : TableEntry(name, "TextStyle") {}
    TextStyle(const TextStyle &other) = default;

    // A new record "Standard".
    static std::shared_ptr<TextStyle> Default() { return std::make_shared<TextStyle>(DefaultName); }

    std::string ObjectName() const override { return "STYLE"; }
    ObjectType GetObjectType() const override { return ObjectType::STYLE; }
    std::string SubclassMarker() const override { return "AcDbTextStyleTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.TextStyle"; }
    // Goes through the defaulted copy constructor, so a property added to this class is cloned
    // without further work here.
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::make_shared<TextStyle>(*this);
    }

    // A typed view of the raw flags and not a second field. The cast keeps bits that have no name
    // in StyleFlags.
    StyleFlags Flags() const { return static_cast<StyleFlags>(rawFlags()); }
    void SetFlags(StyleFlags flags) { setRawFlags(static_cast<int32_t>(flags)); }
    // Whether the style is a shape file.
    bool IsShapeFile() const { return (rawFlags() & static_cast<int32_t>(StyleFlags::IsShape)) != 0; }

    OSTREL_PLAIN_PROPERTY(double, Height, 0.0)
    OSTREL_PLAIN_PROPERTY(double, Width, 1.0)
    OSTREL_PLAIN_PROPERTY(double, LastHeight, 0.0)
    // Radians.
    OSTREL_PLAIN_PROPERTY(double, ObliqueAngle, 0.0)
    OSTREL_PLAIN_PROPERTY(TextMirrorFlag, MirrorFlag, TextMirrorFlag::None)
    // The font file.
    OSTREL_PLAIN_PROPERTY(std::string, Filename, {})
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, BigFontFilename, std::nullopt)
    OSTREL_PLAIN_PROPERTY(FontFlags, TrueType, FontFlags::Regular)
};

} // namespace ostrel::document
