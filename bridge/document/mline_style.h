// Multiline styles: the element layout of multilines (entries of "ACAD_MLINESTYLE").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/color.h"
#include "document/line_type.h"
#include "document/non_graphical_object.h"

namespace ostrel::document {

enum class MLineStyleFlags : int32_t {
    None = 0,
    FillOn = 1,
    DisplayJoints = 2,
    StartSquareCap = 16,
    StartInnerArcsCap = 32,
    StartRoundCap = 64,
    EndSquareCap = 256,
    EndInnerArcsCap = 512,
    EndRoundCap = 1024,
};

class MLineStyle : public NonGraphicalObject {
public:
    static constexpr const char *DefaultName = "Standard";

    // One line of the style: its offset from the centre, colour and line type.
    class Element : public std::enable_shared_from_this<Element> {
    public:
        Element() : lineType_(LineType::ByLayer()) {}

        // The style holding the element, or null.
        MLineStyle *Owner() const { return owner_; }

        double Offset() const { return offset_; }
        void SetOffset(double offset) { offset_ = offset; }
        document::Color GetColor() const { return color_; }
        void SetColor(document::Color color) { color_ = color; }
        // The document's own record while the owning style is in a document.
        std::shared_ptr<document::LineType> GetLineType() const { return lineType_; }
        void SetLineType(std::shared_ptr<document::LineType> lineType);

        void AssignDocument(CadDocument &document);
        void UnassignDocument();
        // A copy without owner whose line type is a copy too.
        std::shared_ptr<Element> Clone() const;

    private:
        friend class MLineStyle;
        std::shared_ptr<document::LineType> point(std::shared_ptr<document::LineType> lineType,
                                                  CadDocument &document);

        MLineStyle *owner_ = nullptr;
        double offset_ = 0.0;
        document::Color color_ = document::Color::ByLayer;
        std::shared_ptr<document::LineType> lineType_;
    };

    MLineStyle() = default;
    explicit MLineStyle(const std::string &name) { initName(name); }

    // "Standard" with two elements at offsets 0.5 and -0.5.
    static std::shared_ptr<MLineStyle> Default();

    std::string ObjectName() const override { return "MLINESTYLE"; }
    ObjectType GetObjectType() const override { return ObjectType::MLINESTYLE; }
    std::string SubclassMarker() const override { return "AcDbMlineStyle"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.MLineStyle"; }
    // A copy with copies of the elements.
    std::shared_ptr<CadObject> Clone() const override;

    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

    std::optional<std::string> Description() const { return description_; }
    void SetDescription(std::optional<std::string> text) { description_ = std::move(text); }
    MLineStyleFlags Flags() const { return flags_; }
    void SetFlags(MLineStyleFlags flags) { flags_ = flags; }
    document::Color FillColor() const { return fillColor_; }
    void SetFillColor(document::Color color) { fillColor_ = color; }
    // Radians.
    double StartAngle() const { return startAngle_; }
    void SetStartAngle(double angle) { startAngle_ = angle; }
    double EndAngle() const { return endAngle_; }
    void SetEndAngle(double angle) { endAngle_ = angle; }

    const std::vector<std::shared_ptr<Element>> &Elements() const { return elements_; }
    // An element of another style is an invalid argument.
    void AddElement(std::shared_ptr<Element> element);

protected:
    MLineStyle(const MLineStyle &other);

private:
    std::optional<std::string> description_;
    MLineStyleFlags flags_ = MLineStyleFlags::None;
    document::Color fillColor_ = document::Color::ByLayer;
    double startAngle_ = 1.5707963267948966;
    double endAngle_ = 1.5707963267948966;
    std::vector<std::shared_ptr<Element>> elements_;
};

} // namespace ostrel::document
