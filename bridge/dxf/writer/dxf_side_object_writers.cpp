// The draw-order table, spatial clip filter and geographic data records of the OBJECTS section.
#include <cmath>

#include "document/annotation_objects.h"
#include "document/object_descriptors.h"
#include "document/raster_objects.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/entity.h"
#include "math/math_helper.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// The three first rows of an affine matrix, row by row (the fourth row is 0, 0, 0, 1): the
// order in which Matrix4::FromArray takes them back.
constexpr int kFilterMatrixRows = 3;

DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

} // namespace

void DxfObjectsSectionWriter::writeSortentsTable(document::SortEntitiesTable &table)
{
    writer_.Write(100, DxfValue("AcDbSortentsTable"));
    if (const auto owner = table.BlockOwner()) writer_.WriteHandle(330, owner.get());
    for (const auto &sorter : table.Sorters()) {
        if (!sorter.Entity) continue;
        writer_.WriteHandle(331, sorter.Entity.get());
        writer_.Write(5, DxfValue(sorter.SortHandle));
    }
}

void DxfObjectsSectionWriter::writeSpatialFilter(const document::SpatialFilter &filter)
{
    const auto *map = classMap(document::SpatialFilterDescriptor());
    writer_.Write(100, DxfValue("AcDbFilter"));
    writer_.Write(100, DxfValue("AcDbSpatialFilter"));
    writer_.Write(70, DxfValue(static_cast<int16_t>(filter.BoundaryPoints().size())), map);
    for (const math::XY &p : filter.BoundaryPoints()) writer_.Write(10, p, map);
    writer_.Write(210, filter.Normal(), map);
    writer_.Write(11, filter.Origin(), map);
    writer_.Write(71, flag16(filter.DisplayBoundary()), map);
    writer_.Write(72, flag16(filter.ClipFrontPlane()), map);
    if (filter.ClipFrontPlane()) writer_.Write(40, DxfValue(filter.FrontDistance()), map);
    writer_.Write(73, flag16(filter.ClipBackPlane()), map);
    if (filter.ClipBackPlane()) writer_.Write(41, DxfValue(filter.BackDistance()), map);
    for (const math::Matrix4 &m : {filter.InverseInsertTransform(), filter.InsertTransform()})
        for (int row = 0; row < kFilterMatrixRows; ++row)
            for (int column = 0; column < 4; ++column) writer_.Write(40, DxfValue(m(column, row)));
}

void DxfObjectsSectionWriter::writeGeoData(const document::GeoData &data)
{
    using document::ACadVersion;
    const auto *map = classMap(document::GeoDataDescriptor());
    writer_.Write(100, DxfValue("AcDbGeoData"));
    const int32_t recordVersion = version_ <= ACadVersion::AC1021   ? 1
                                  : version_ == ACadVersion::AC1024 ? 2
                                                                    : 3;
    writer_.Write(90, DxfValue(recordVersion), map);
    if (const auto host = data.HostBlock()) writer_.WriteHandle(330, host.get(), map);
    writer_.Write(70, DxfValue(static_cast<int16_t>(data.CoordinatesType())), map);

    if (version_ > ACadVersion::AC1021) {
        writer_.Write(10, data.DesignPoint(), map);
        writer_.Write(11, data.ReferencePoint(), map);
        writer_.Write(40, DxfValue(data.VerticalUnitScale()), map);
        writer_.Write(91, DxfValue(static_cast<int32_t>(data.HorizontalUnits())), map);
        writer_.Write(41, DxfValue(data.HorizontalUnitScale()), map);
        writer_.Write(92, DxfValue(static_cast<int32_t>(data.VerticalUnits())), map);
        writer_.Write(210, data.UpDirection(), map);
        writer_.Write(12, data.NorthDirection(), map);
        writer_.Write(95, DxfValue(static_cast<int32_t>(data.ScaleEstimationMethod())), map);
        writer_.Write(141, DxfValue(data.UserSpecifiedScaleFactor()), map);
        writer_.Write(294, DxfValue(data.EnableSeaLevelCorrection()), map);
        writer_.Write(142, DxfValue(data.SeaLevelElevation()), map);
        writer_.Write(143, DxfValue(data.CoordinateProjectionRadius()), map);
        writeLongTextValue(301, 303, data.CoordinateSystemDefinition());
        writer_.Write(302, DxfValue(data.GeoRssTag()), map);
        writer_.Write(305, DxfValue(data.ObservationFromTag()), map);
        writer_.Write(306, DxfValue(data.ObservationToTag()), map);
        writer_.Write(307, DxfValue(data.ObservationCoverageTag()), map);
        writer_.Write(93, DxfValue(static_cast<int32_t>(data.Points().size())), map);
        for (const auto &p : data.Points()) {
            writer_.Write(13, p.Source, map);
            writer_.Write(14, p.Destination, map);
        }
        writer_.Write(96, DxfValue(static_cast<int32_t>(data.Faces().size())), map);
        for (const auto &f : data.Faces()) {
            writer_.Write(97, DxfValue(f.Index1), map);
            writer_.Write(98, DxfValue(f.Index2), map);
            writer_.Write(99, DxfValue(f.Index3), map);
        }
        return;
    }

    const math::XYZ reference = data.ReferencePoint();
    const math::XY north = data.NorthDirection();
    const double northAngle = kHalfPi - std::atan2(north.Y, north.X);
    const double northDegrees =
        math::MathHelper::normalizeAngle(northAngle * kDegreesPerRadian, 360, true);
    writer_.Write(40, DxfValue(reference.Y));
    writer_.Write(41, DxfValue(reference.X));
    writer_.Write(42, DxfValue(reference.Z));
    writer_.Write(91, DxfValue(static_cast<int32_t>(data.HorizontalUnits())), map);
    writer_.Write(10, data.DesignPoint(), map);
    writer_.Write(11, math::XYZ{0, 0, 0}, map);
    writer_.Write(210, data.UpDirection(), map);
    writer_.Write(52, DxfValue(northDegrees));
    writer_.Write(43, DxfValue(1.0));
    writer_.Write(44, DxfValue(1.0));
    writer_.Write(45, DxfValue(1.0));
    writer_.Write(301, DxfValue(data.CoordinateSystemDefinition()), map);
    writer_.Write(302, DxfValue(data.GeoRssTag()), map);
    writer_.Write(46, DxfValue(data.UserSpecifiedScaleFactor()));
    writer_.Write(303, DxfValue(std::string()));
    writer_.Write(304, DxfValue(std::string()));
    writer_.Write(305, DxfValue(data.ObservationFromTag()), map);
    writer_.Write(306, DxfValue(data.ObservationToTag()), map);
    writer_.Write(307, DxfValue(data.ObservationCoverageTag()), map);
    writer_.Write(93, DxfValue(static_cast<int32_t>(data.Points().size())), map);
    for (const auto &p : data.Points()) {
        writer_.Write(12, p.Source);
        writer_.Write(13, p.Destination);
    }
    writer_.Write(96, DxfValue(static_cast<int32_t>(data.Faces().size())), map);
    for (const auto &f : data.Faces()) {
        writer_.Write(97, DxfValue(f.Index1), map);
        writer_.Write(98, DxfValue(f.Index2), map);
        writer_.Write(99, DxfValue(f.Index3), map);
    }
    writer_.Write(3, DxfValue("CIVIL3D_DATA_BEGIN"));
    writer_.Write(292, DxfValue(false));
    writer_.Write(14, math::XY{reference.X, reference.Y});
    writer_.Write(15, math::XY{reference.X, reference.Y});
    writer_.Write(93, DxfValue(int32_t(0)));
    writer_.Write(94, DxfValue(int32_t(0)));
    writer_.Write(293, DxfValue(false));
    writer_.Write(16, math::XY{0, 0});
    writer_.Write(17, math::XY{0, 0});
    writer_.Write(54, DxfValue(northDegrees));
    writer_.Write(140, DxfValue(northAngle));
    writer_.Write(95, DxfValue(static_cast<int32_t>(data.ScaleEstimationMethod())));
    writer_.Write(141, DxfValue(data.UserSpecifiedScaleFactor()));
    writer_.Write(294, DxfValue(data.EnableSeaLevelCorrection()));
    writer_.Write(142, DxfValue(data.SeaLevelElevation()));
    writer_.Write(143, DxfValue(data.CoordinateProjectionRadius()));
    writer_.Write(4, DxfValue("CIVIL3D_DATA_END"));
}

} // namespace ostrel::dxf
