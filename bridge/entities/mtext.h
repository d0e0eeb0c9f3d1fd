// The multi-line text (MTEXT) and its column layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/color.h"
#include "entities/text_attachment.h"
#include "entities/text_entity.h"

namespace ostrel::entities {

enum class DrawingDirectionType : int16_t {
    LeftToRight = 1,
    RightToLeft = 2,
    TopToBottom = 3,
    BottomToTop = 4,
    ByStyle = 5,
};

enum class ColumnType : int16_t {
    NoColumns = 0,
    StaticColumns = 1,
    DynamicColumns = 2,
};

enum class BackgroundFillFlags : uint8_t {
    None = 0,
    UseBackgroundFillColor = 1,
    UseDrawingWindowColor = 2,
    TextFrame = 16,
};

// The column layout of a multi-line text (a plain record; the copy holds its own heights).
struct TextColumnData {
    ColumnType GetColumnType() const { return columnType; }
    void SetColumnType(ColumnType t) { columnType = t; }

    ColumnType columnType = ColumnType::NoColumns;
    int32_t ColumnCount = 0;
    bool AutoHeight = false;
    bool FlowReversed = false;
    double Width = 0;
    double Gutter = 0;
    std::vector<double> Heights;

    std::shared_ptr<TextColumnData> Clone() const
    {
        return std::make_shared<TextColumnData>(*this);
    }
};

// Text over several lines with inline format codes (MTEXT, marker AcDbMText). The insertion
// point and the direction vector (AlignmentPoint) are world coordinates, as DXF stores them.
class MText : public Entity, public IText {
public:
    MText();
    explicit MText(const std::string &value);

    std::string Value() const override { return value_; }
    void SetValue(const std::string &value) { value_ = value; }
    // Adds a piece at the end, as a long text read in pieces grows.
    void AppendValue(std::string_view piece) { value_.append(piece); }
    math::XYZ InsertPoint() const override { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    // The direction of the text's X axis.
    math::XYZ AlignmentPoint() const override { return alignmentPoint_; }
    void SetAlignmentPoint(const math::XYZ &p) { alignmentPoint_ = p; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    double Height() const override { return height_; }
    void SetHeight(double h) { height_ = h; }
    double RectangleWidth() const { return rectangleWidth_; }
    void SetRectangleWidth(double w) { rectangleWidth_ = w; }
    double HorizontalWidth() const { return horizontalWidth_; }
    void SetHorizontalWidth(double w) { horizontalWidth_ = w; }
    double VerticalHeight() const { return verticalHeight_; }
    void SetVerticalHeight(double h) { verticalHeight_ = h; }
    double LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(double s) { lineSpacing_ = s; }
    double BackgroundScale() const { return backgroundScale_; }
    void SetBackgroundScale(double s) { backgroundScale_ = s; }
    double RectangleHeight() const { return rectangleHeight_; }
    void SetRectangleHeight(double h) { rectangleHeight_ = h; }
    // atan2 of the direction vector (radians).
    double Rotation() const override;
    document::Color BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(document::Color c) { backgroundColor_ = c; }
    AttachmentPointType AttachmentPoint() const { return attachmentPoint_; }
    void SetAttachmentPoint(AttachmentPointType a) { attachmentPoint_ = a; }
    DrawingDirectionType DrawingDirection() const { return drawingDirection_; }
    void SetDrawingDirection(DrawingDirectionType d) { drawingDirection_ = d; }
    LineSpacingStyleType LineSpacingStyle() const { return lineSpacingStyle_; }
    void SetLineSpacingStyle(LineSpacingStyleType s) { lineSpacingStyle_ = s; }
    entities::BackgroundFillFlags GetBackgroundFillFlags() const { return backgroundFillFlags_; }
    void SetBackgroundFillFlags(entities::BackgroundFillFlags f) { backgroundFillFlags_ = f; }
    document::Transparency BackgroundTransparency() const { return backgroundTransparency_; }
    void SetBackgroundTransparency(document::Transparency t) { backgroundTransparency_ = t; }
    bool IsAnnotative() const { return isAnnotative_; }
    void SetIsAnnotative(bool a) { isAnnotative_ = a; }

    // The column layout; may be null.
    std::shared_ptr<TextColumnData> ColumnData() const { return columnData_; }
    void SetColumnData(std::shared_ptr<TextColumnData> data) { columnData_ = std::move(data); }
    bool HasColumns() const
    {
        return columnData_ && columnData_->GetColumnType() != ColumnType::NoColumns;
    }

    // Never null; bound like the single-line text's style.
    std::shared_ptr<document::TextStyle> Style() const override { return style_; }
    void SetStyle(std::shared_ptr<document::TextStyle> style);

    // The value without its format codes.
    std::string PlainText() const;
    // The value split at every "\r\n", "\r", "\n" and paragraph code; empty pieces are kept.
    std::vector<std::string> GetTextLines() const;
    std::vector<std::string> GetPlainTextLines() const;
    // The split of GetTextLines over any text.
    static std::vector<std::string> SplitLines(const std::string &text);

    std::string ObjectName() const override { return "MTEXT"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::MTEXT; }
    std::string SubclassMarker() const override { return "AcDbMText"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.MText"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<MText>(new MText(*this));
    }

    void AssignDocument(document::CadDocument &document) override;
    void UnassignDocument() override;

    // The insertion point moves, the direction turns, height and rectangle width scale with
    // the carried direction; a reflection swaps the attachment side so the text stays
    // readable.
    void ApplyTransform(const math::Transform &transform) override;
    // The insertion point as a point box.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // The copy made by Clone: clones of the style and of the column layout.
    MText(const MText &other);

private:
    std::string value_;
    math::XYZ insertPoint_{0, 0, 0};
    math::XYZ alignmentPoint_{1, 0, 0};
    math::XYZ normal_{0, 0, 1};
    double height_ = 1.0;
    double rectangleWidth_ = 0;
    double horizontalWidth_ = 0.9;
    double verticalHeight_ = 0.2;
    double lineSpacing_ = 1.0;
    double backgroundScale_ = 1.5;
    double rectangleHeight_ = 0;
    document::Color backgroundColor_;
    AttachmentPointType attachmentPoint_ = AttachmentPointType::TopLeft;
    DrawingDirectionType drawingDirection_ = DrawingDirectionType::LeftToRight;
    LineSpacingStyleType lineSpacingStyle_ = LineSpacingStyleType::None;
    entities::BackgroundFillFlags backgroundFillFlags_ = entities::BackgroundFillFlags::None;
    document::Transparency backgroundTransparency_ = document::Transparency::Opaque;
    std::shared_ptr<document::TextStyle> style_;
    std::shared_ptr<TextColumnData> columnData_;
    bool isAnnotative_ = false;
};

} // namespace ostrel::entities
