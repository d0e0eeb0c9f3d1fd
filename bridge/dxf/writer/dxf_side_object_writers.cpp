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

// A quarter turn in radians. Taking the atan2 of the north vector away from it changes an angle
// counted from the X axis into one counted clockwise from the Y axis.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// The three first rows of an affine matrix, row by row (the fourth row is 0, 0, 0, 1): the
// order in which Matrix4::FromArray takes them back.
constexpr int kFilterMatrixRows = 3;

// Groups 71 to 73 hold 16-bit integers, so a bool is turned into 1 or 0 of that width before it
// reaches the writer.
DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

} // namespace

// The owner handle is optional and its 330 group is left out without one. Each sorter then gives a
// pair, the entity under 331 followed by its sort handle under 5, and a reader can match the two
// only by that order.
void DxfObjectsSectionWriter::writeSortentsTable(document::SortEntitiesTable &table)
{
    writer_.WriteValue(100, "AcDbSortentsTable");
    if (const auto owner = table.BlockOwner()) writer_.WriteHandle(330, owner.get());
    for (const auto &sorter : table.Sorters()) {
        // A sorter without an entity is skipped whole, so that no 5 group follows without its 331.
        if (!sorter.Entity) continue;
        writer_.WriteHandle(331, sorter.Entity.get());
        writer_.WriteValue(5, sorter.SortHandle);
    }
}

void DxfObjectsSectionWriter::writeSpatialFilter(const document::SpatialFilter &filter)
{
    const auto *map = classMap(document::SpatialFilterDescriptor());
    writer_.WriteValue(100, "AcDbFilter");
    writer_.WriteValue(100, "AcDbSpatialFilter");
    // The count goes ahead of the points, so a reader knows how many 10 groups belong to the
    // boundary.
    writer_.WriteValue(70, static_cast<int16_t>(filter.BoundaryPoints().size()), map);
    for (const math::XY &p : filter.BoundaryPoints()) writer_.Write(10, p, map);
    writer_.Write(210, filter.Normal(), map);
    writer_.Write(11, filter.Origin(), map);
    writer_.Write(71, flag16(filter.DisplayBoundary()), map);
    writer_.Write(72, flag16(filter.ClipFrontPlane()), map);
    // Group 40 also carries the matrix cells further down. The flag in 72 tells a reader whether
    // the first 40 is the front distance or already a cell, so flag and distance have to go out
    // under the same condition.
    if (filter.ClipFrontPlane()) writer_.WriteValue(40, filter.FrontDistance(), map);
    writer_.Write(73, flag16(filter.ClipBackPlane()), map);
    if (filter.ClipBackPlane()) writer_.WriteValue(41, filter.BackDistance(), map);
    // The inverse transform comes first, then the insert transform, 12 cells each and 24 groups in
    // all. Matrix4 is indexed by column first, so the inner loop writes m(0,0), m(1,0), m(2,0),
    // m(3,0) as the first row.
    for (const math::Matrix4 &m : {filter.InverseInsertTransform(), filter.InsertTransform()})
        for (int row = 0; row < kFilterMatrixRows; ++row)
            for (int column = 0; column < 4; ++column) writer_.WriteValue(40, m(column, row));
}

void DxfObjectsSectionWriter::writeGeoData(const document::GeoData &data)
{
    using document::ACadVersion;
    const auto *map = classMap(document::GeoDataDescriptor());
    writer_.WriteValue(100, "AcDbGeoData");
    // Version 1 belongs to the older layout at the end of this method; 2 and 3 share the newer
    // one. AC1021 and earlier give 1, AC1024 gives 2, and any later version gives 3.
    const int32_t recordVersion = version_ <= ACadVersion::AC1021   ? 1
                                  : version_ == ACadVersion::AC1024 ? 2
                                                                    : 3;
    writer_.WriteValue(90, recordVersion, map);
    if (const auto host = data.HostBlock()) writer_.WriteHandle(330, host.get(), map);
    writer_.WriteValue(70, static_cast<int16_t>(data.CoordinatesType()), map);

    // The two layouts use the same codes for different things: 40 is the vertical unit scale here
    // but the reference point's Y below. The branch therefore writes its whole record and returns.
    if (version_ > ACadVersion::AC1021) {
        writer_.Write(10, data.DesignPoint(), map);
        writer_.Write(11, data.ReferencePoint(), map);
        writer_.WriteValue(40, data.VerticalUnitScale(), map);
        writer_.WriteValue(91, static_cast<int32_t>(data.HorizontalUnits()), map);
        writer_.WriteValue(41, data.HorizontalUnitScale(), map);
        writer_.WriteValue(92, static_cast<int32_t>(data.VerticalUnits()), map);
        writer_.Write(210, data.UpDirection(), map);
        writer_.Write(12, data.NorthDirection(), map);
        writer_.WriteValue(95, static_cast<int32_t>(data.ScaleEstimationMethod()), map);
        writer_.WriteValue(141, data.UserSpecifiedScaleFactor(), map);
        writer_.WriteValue(294, data.EnableSeaLevelCorrection(), map);
        writer_.WriteValue(142, data.SeaLevelElevation(), map);
        writer_.WriteValue(143, data.CoordinateProjectionRadius(), map);
        writeLongTextValue(301, 303, data.CoordinateSystemDefinition());
        writer_.WriteValue(302, data.GeoRssTag(), map);
        writer_.WriteValue(305, data.ObservationFromTag(), map);
        writer_.WriteValue(306, data.ObservationToTag(), map);
        writer_.WriteValue(307, data.ObservationCoverageTag(), map);
        writer_.WriteValue(93, static_cast<int32_t>(data.Points().size()), map);
        for (const auto &p : data.Points()) {
            writer_.Write(13, p.Source, map);
            writer_.Write(14, p.Destination, map);
        }
        writer_.WriteValue(96, static_cast<int32_t>(data.Faces().size()), map);
        for (const auto &f : data.Faces()) {
            writer_.WriteValue(97, f.Index1, map);
            writer_.WriteValue(98, f.Index2, map);
            writer_.WriteValue(99, f.Index3, map);
        }
        return;
    }

    const math::XYZ reference = data.ReferencePoint();
    const math::XY north = data.NorthDirection();
    // North along (0, 1) gives 0 and along (1, 0) gives a quarter turn, 90 degrees. The degrees go
    // out under 52 and 54, the radians, not normalized, under 140.
    const double northAngle = kHalfPi - std::atan2(north.Y, north.X);
    const double northDegrees =
        math::MathHelper::normalizeAngle(northAngle * kDegreesPerRadian, 360, true);
    // Y goes under 40 and X under 41, the reverse of the usual order.
    writer_.WriteValue(40, reference.Y);
    writer_.WriteValue(41, reference.X);
    writer_.WriteValue(42, reference.Z);
    writer_.WriteValue(91, static_cast<int32_t>(data.HorizontalUnits()), map);
    writer_.Write(10, data.DesignPoint(), map);
    // The reference point already stands in 40 to 42, so 11 gets a zero point here.
    writer_.Write(11, math::XYZ{0, 0, 0}, map);
    writer_.Write(210, data.UpDirection(), map);
    writer_.WriteValue(52, northDegrees);
    // These are constants: the record's own unit scales have no group in this layout.
    writer_.WriteValue(43, 1.0);
    writer_.WriteValue(44, 1.0);
    writer_.WriteValue(45, 1.0);
    writer_.WriteValue(301, data.CoordinateSystemDefinition(), map);
    writer_.WriteValue(302, data.GeoRssTag(), map);
    writer_.WriteValue(46, data.UserSpecifiedScaleFactor());
    writer_.WriteValue(303, std::string());
    writer_.WriteValue(304, std::string());
    writer_.WriteValue(305, data.ObservationFromTag(), map);
    writer_.WriteValue(306, data.ObservationToTag(), map);
    writer_.WriteValue(307, data.ObservationCoverageTag(), map);
    writer_.WriteValue(93, static_cast<int32_t>(data.Points().size()), map);
    for (const auto &p : data.Points()) {
        // Source and destination are 12 and 13 here, not 13 and 14 as in the newer layout, where
        // 12 is the north direction.
        writer_.Write(12, p.Source);
        writer_.Write(13, p.Destination);
    }
    writer_.WriteValue(96, static_cast<int32_t>(data.Faces().size()), map);
    for (const auto &f : data.Faces()) {
        writer_.WriteValue(97, f.Index1, map);
        writer_.WriteValue(98, f.Index2, map);
        writer_.WriteValue(99, f.Index3, map);
    }
    // Codes between this marker and the closing group 4 have a meaning of their own: 93 was the
    // point count above and is a plain zero inside. Groups must not move across either marker.
    writer_.WriteValue(3, "CIVIL3D_DATA_BEGIN");
    writer_.WriteValue(292, false);
    writer_.Write(14, math::XY{reference.X, reference.Y});
    writer_.Write(15, math::XY{reference.X, reference.Y});
    writer_.WriteValue(93, int32_t(0));
    writer_.WriteValue(94, int32_t(0));
    writer_.WriteValue(293, false);
    writer_.Write(16, math::XY{0, 0});
    writer_.Write(17, math::XY{0, 0});
    writer_.WriteValue(54, northDegrees);
    writer_.WriteValue(140, northAngle);
    // The scale estimation method, sea level settings and projection radius appear in this layout
    // only inside the block, while the user scale factor is written both here and under 46.
    writer_.WriteValue(95, static_cast<int32_t>(data.ScaleEstimationMethod()));
    writer_.WriteValue(141, data.UserSpecifiedScaleFactor());
    writer_.WriteValue(294, data.EnableSeaLevelCorrection());
    writer_.WriteValue(142, data.SeaLevelElevation());
    writer_.WriteValue(143, data.CoordinateProjectionRadius());
    writer_.WriteValue(4, "CIVIL3D_DATA_END");
}

} // namespace ostrel::dxf
