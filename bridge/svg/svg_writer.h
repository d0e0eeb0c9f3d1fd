// SVG output of one block record (model space by default) or one paper-space layout: one
// element per entity with its colour, line weight, dashes and transform.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"
#include "io/cad_configuration.h"
#include "io/cad_writer_base.h"
#include "io/notification.h"
#include "io/stream.h"
#include "math/transform.h"
#include "svg/xml_text_writer.h"

namespace ostrel::document {
class BlockRecord;
class Layout;
} // namespace ostrel::document

namespace ostrel::entities {
class Entity;
class Hatch;
class IText;
} // namespace ostrel::entities

namespace ostrel::svg {

class SvgConfiguration : public io::CadWriterConfiguration {
public:
    // Divisor of line weights when the drawing has no units.
    double LineWeightRatio = 100.0;
    // Stroke width of the line weight "default".
    double DefaultLineWeight = 0.01;
    // Radius of the circle drawn for a point.
    double PointRadius = 0.1;
    // Points of each curved segment of polylines and hatch boundaries.
    int ArcPoints = 256;

    // The stroke width in millimetres of a line weight (hundredths of a millimetre).
    double GetLineWeightValue(document::LineWeightType weight, document::UnitsType units) const;
};

// The XML writer that knows the entities.
class SvgXmlWriter : public XmlTextWriter {
public:
    SvgXmlWriter(std::shared_ptr<io::Stream> stream, const SvgConfiguration &configuration);

    io::NotificationEventHandler OnNotification;

    // One complete document each; the stream is closed at its end.
    void WriteBlock(const document::BlockRecord &record);
    void WriteLayout(const document::Layout &layout);

    using XmlTextWriter::WriteAttributeString;
    void WriteAttributeString(std::string_view name, double value);
    void WriteAttributeString(std::string_view name, double value, document::UnitsType units);

private:
    // The declaration, the "svg" element and the group that turns the Y axis up.
    void startDocument(const math::BoundingBox &box, document::UnitsType units, bool viewBox);
    void endDocument();
    void writeEntity(const entities::Entity &entity, const math::Transform &transform);
    void writeEntityHeader(const entities::Entity &entity, const math::Transform &transform,
                           bool stroke = true);
    void writeTransform(const math::Transform &transform);
    void writeHatch(const entities::Hatch &hatch, const math::Transform &transform);
    void writeText(const entities::Entity &entity, const entities::IText &text,
                   const math::Transform &transform);
    std::string colorText(const document::Color &color) const;
    std::string pixelPair(const math::XYZ &point) const;
    void notify(const std::string &message, io::NotificationType type);

    const SvgConfiguration &configuration_;
    const document::Layout *layout_ = nullptr;
    document::UnitsType units_ = document::UnitsType::Unitless;
    int patterns_ = 0;
};

class SvgWriter : public io::CadWriterBase<SvgConfiguration> {
public:
    // Writes to a new file beside the path, moved over the path once the document is complete.
    SvgWriter(const std::string &path, std::shared_ptr<document::CadDocument> document);
    SvgWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document);
    ~SvgWriter() override;
    SvgWriter(const SvgWriter &) = delete;
    SvgWriter &operator=(const SvgWriter &) = delete;

    // The model space.
    void Write() override;
    void Write(const document::BlockRecord &record);
    void Write(const document::Layout &layout);
    void Dispose() override;

private:
    SvgXmlWriter &createWriter();
    void commit();

    std::unique_ptr<SvgXmlWriter> writer_;
    std::string path_;
    std::string stagedPath_;
    bool committed_ = false;
};

} // namespace ostrel::svg
