// The kind groups of the entities whose records are flat group lists, and of the inserts,
// polylines, vertices and their SEQEND records.
#include "dxf/writer/dxf_section_writer.h"

#include <typeinfo>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/face3d.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/table_entity.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/ray.h"
#include "entities/shape.h"
#include "entities/solid.h"
#include "entities/tolerance.h"
#include "entities/vertex.h"
#include "entities/xline.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {
// typeid reads the dynamic type of the object behind the reference, so a class derived from T does
// not match T. With dynamic_cast it would, and would be written under its base class's map.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }
} // namespace

// Writes from the subclass marker on: the record's opening group 0 is not written here, unlike in
// writeLwPolylineRelease12, which writes its whole record. The other flat writers below keep to
// the same split.
void DxfSectionWriterBase::writeLine(const entities::Line &line)
{
    const auto *map = classMap(entities::Line::DxfDescriptor());
    writer_.WriteValue(100, "AcDbLine");
    // One Write call covers a whole point: in DXF the Y goes 10 codes above the X and the Z 20
    // above, so code 10 stands for 10, 20 and 30.
    writer_.Write(10, line.StartPoint(), map);
    writer_.Write(11, line.EndPoint(), map);
    writer_.WriteValue(39, line.Thickness(), map);
    writer_.Write(210, line.Normal(), map);
}

void DxfSectionWriterBase::writePoint(const entities::Point &point)
{
    const auto *map = classMap(entities::Point::DxfDescriptor());
    writer_.WriteValue(100, "AcDbPoint");
    writer_.Write(10, point.Location(), map);
    writer_.WriteValue(39, point.Thickness(), map);
    writer_.Write(210, point.Normal(), map);
    writer_.WriteValue(50, point.Rotation(), map);
}

// Also the first half of an arc record, since writeArc calls it. A group added here turns up in
// arcs too, under the Circle map.
void DxfSectionWriterBase::writeCircle(const entities::Circle &circle)
{
    const auto *map = classMap(entities::Circle::DxfDescriptor());
    writer_.WriteValue(100, "AcDbCircle");
    writer_.Write(10, circle.Center(), map);
    writer_.WriteValue(39, circle.Thickness(), map);
    writer_.WriteValue(40, circle.Radius(), map);
    writer_.Write(210, circle.Normal(), map);
}

void DxfSectionWriterBase::writeArc(const entities::Arc &arc)
{
    // The circle part must come first: an arc record holds the AcDbCircle groups and then the
    // AcDbArc ones, and readers assign each group to the marker before it. This is why the arc's
    // own map is fetched only afterwards.
    writeCircle(arc);
    const auto *map = classMap(entities::Arc::DxfDescriptor());
    writer_.WriteValue(100, "AcDbArc");
    writer_.WriteValue(50, arc.StartAngle(), map);
    writer_.WriteValue(51, arc.EndAngle(), map);
}

// Codes take their meaning from the marker above them: 40 is the radius in a circle but the axis
// ratio here, and 41 and 42 are the start and end parameters, where an insert has its X and Y
// scales.
void DxfSectionWriterBase::writeEllipse(const entities::Ellipse &ellipse)
{
    const auto *map = classMap(entities::Ellipse::DxfDescriptor());
    writer_.WriteValue(100, "AcDbEllipse");
    writer_.Write(10, ellipse.Center(), map);
    writer_.Write(11, ellipse.MajorAxisEndPoint(), map);
    writer_.Write(210, ellipse.Normal(), map);
    writer_.WriteValue(39, ellipse.Thickness(), map);
    writer_.WriteValue(40, ellipse.RadiusRatio(), map);
    writer_.WriteValue(41, ellipse.StartParameter(), map);
    writer_.WriteValue(42, ellipse.EndParameter(), map);
}

void DxfSectionWriterBase::writeRay(const entities::Ray &ray)
{
    const auto *map = classMap(entities::Ray::DxfDescriptor());
    writer_.WriteValue(100, "AcDbRay");
    writer_.Write(10, ray.StartPoint(), map);
    // Group 11 is a direction here, as it is for the xline, and not a second point on the line as
    // in writeLine.
    writer_.Write(11, ray.Direction(), map);
}

void DxfSectionWriterBase::writeXLine(const entities::XLine &xline)
{
    const auto *map = classMap(entities::XLine::DxfDescriptor());
    // The marker is spelled with a small l, unlike the class name XLine. Readers match this text,
    // so it must not be brought in line with the class.
    writer_.WriteValue(100, "AcDbXline");
    writer_.Write(10, xline.FirstPoint(), map);
    writer_.Write(11, xline.Direction(), map);
}

void DxfSectionWriterBase::writeSolid(const entities::Solid &solid)
{
    const auto *map = classMap(entities::Solid::DxfDescriptor());
    // The marker is AcDbTrace because DXF gives solids and traces the same subclass. The four
    // corners go out in the order the entity holds them, without reordering.
    writer_.WriteValue(100, "AcDbTrace");
    writer_.Write(10, solid.FirstCorner(), map);
    writer_.Write(11, solid.SecondCorner(), map);
    writer_.Write(12, solid.ThirdCorner(), map);
    writer_.Write(13, solid.FourthCorner(), map);
    writer_.WriteValue(39, solid.Thickness(), map);
    writer_.Write(210, solid.Normal(), map);
}

void DxfSectionWriterBase::writeFace3D(const entities::Face3D &face)
{
    const auto *map = classMap(entities::Face3D::DxfDescriptor());
    writer_.WriteValue(100, "AcDbFace");
    writer_.Write(10, face.FirstCorner(), map);
    writer_.Write(11, face.SecondCorner(), map);
    writer_.Write(12, face.ThirdCorner(), map);
    writer_.Write(13, face.FourthCorner(), map);
    // Groups 70 to 79 hold 16-bit integers in DXF, which is why the flags are narrowed before they
    // are passed.
    writer_.WriteValue(70, static_cast<int16_t>(face.Flags()), map);
}

void DxfSectionWriterBase::writeShape(const entities::Shape &shape)
{
    const auto *map = classMap(entities::Shape::DxfDescriptor());
    writer_.WriteValue(100, "AcDbShape");
    writer_.WriteValue(39, shape.Thickness(), map);
    writer_.Write(10, shape.InsertionPoint(), map);
    writer_.WriteValue(40, shape.Size(), map);
    writer_.WriteName(2, shape.ShapeStyle().get(), map);
    writer_.WriteValue(50, shape.Rotation(), map);
    writer_.WriteValue(41, shape.RelativeXScale(), map);
    writer_.WriteValue(51, shape.ObliqueAngle(), map);
    writer_.Write(210, shape.Normal(), map);
}

void DxfSectionWriterBase::writeTolerance(const entities::Tolerance &tolerance)
{
    const auto *map = classMap(entities::Tolerance::DxfDescriptor());
    writer_.WriteValue(100, "AcDbFcf");
    writer_.WriteName(3, tolerance.Style().get(), map);
    writer_.Write(10, tolerance.InsertionPoint(), map);
    writer_.Write(11, tolerance.Direction(), map);
    writer_.Write(210, tolerance.Normal(), map);
    // Group 1 depends on the text being set: an unset one is not dereferenced and leaves the group
    // out.
    if (tolerance.Text()) writer_.WriteValue(1, *tolerance.Text(), map);
}

// Writes the insert's own groups, its extended data, and then the attribute records and their
// SEQEND. Since the extended data is written here on both paths, a caller that wrote it again
// would double it.
void DxfSectionWriterBase::writeInsert(entities::Insert &insert)
{
    const auto *map = classMap(entities::Insert::DxfDescriptor());
    // The marker comes from the object, so that the kinds of insert can differ in it while sharing
    // the groups that follow.
    writer_.WriteValue(100, insert.SubclassMarker());
    writer_.WriteName(2, insert.GetBlock().get(), map);
    writer_.Write(10, insert.InsertPoint(), map);
    writer_.WriteValue(41, insert.XScale(), map);
    writer_.WriteValue(42, insert.YScale(), map);
    writer_.WriteValue(43, insert.ZScale(), map);
    writer_.WriteValue(50, insert.Rotation(), map);
    writer_.WriteValue(70, static_cast<int16_t>(insert.ColumnCount()));
    writer_.WriteValue(71, static_cast<int16_t>(insert.RowCount()));
    writer_.WriteValue(44, insert.ColumnSpacing());
    writer_.WriteValue(45, insert.RowSpacing());
    writer_.Write(210, insert.Normal(), map);

    // The extended data ends the insert's own record, before its attributes and SEQEND.
    auto &attributes = insert.Attributes();
    // Without attributes the record ends here, with neither group 66 nor a SEQEND. A polyline
    // differs: it gets a SEQEND even when it has no vertices.
    if (attributes.Count() == 0) return writeExtendedData(insert.ExtendedData());
    // Tells readers that attribute records follow up to a SEQEND. It has to stand before the
    // extended data, which closes the insert's own record.
    writer_.WriteValue(66, int32_t(1));
    writeExtendedData(insert.ExtendedData());
    for (size_t i = 0; i < attributes.Count(); ++i)
        if (auto attribute = attributes[i]) writeEntity(*attribute);
    // The closing record comes after the last attribute, since readers stop collecting attributes
    // when they meet it.
    if (auto seqend = attributes.Seqend()) writeSeqend(*seqend);
}

void DxfSectionWriterBase::writeTableEntity(const entities::TableEntity &table)
{
    // The reference to the drawn block, then the table: rows, columns and one run of groups
    // per cell, row by row, each opened by its type (171).
    const auto *map = classMap(entities::Insert::DxfDescriptor());
    // The reference part is written out here and not through writeInsert, which would add the
    // column and row groups, the extended data and the attributes in the middle of the table's
    // record.
    writer_.WriteValue(100, "AcDbBlockReference");
    writer_.WriteName(2, table.GetBlock().get(), map);
    writer_.Write(10, table.InsertPoint(), map);
    writer_.WriteValue(41, table.XScale(), map);
    writer_.WriteValue(42, table.YScale(), map);
    writer_.WriteValue(43, table.ZScale(), map);
    writer_.WriteValue(50, table.Rotation(), map);
    writer_.Write(210, table.Normal(), map);
    writer_.WriteValue(100, "AcDbTable");
    // The table data version came with the 2007 files.
    if (version_ >= document::ACadVersion::AC1021) writer_.WriteValue(280, table.Version());
    if (const auto style = table.Style()) writer_.WriteHandle(342, style.get());
    // The block appears twice, by name in group 2 of the reference part and by handle here. Both
    // come from GetBlock, so they agree.
    writer_.WriteHandle(343, table.GetBlock().get());
    writer_.Write(11, table.HorizontalDirection());
    writer_.WriteValue(90, table.ValueFlag());
    // The counts come ahead of the data because readers use them to tell how many heights, widths
    // and cells to expect. With 3 rows of 2 cells, 91 is 3 and 92 is 2, then come three 141
    // groups, two 142 groups and six cell runs.
    writer_.WriteValue(91, static_cast<int32_t>(table.Rows().size()));
    writer_.WriteValue(92, static_cast<int32_t>(table.Columns().size()));
    writer_.WriteValue(93, int32_t(table.OverrideFlag() ? 1 : 0));
    writer_.WriteValue(94, int32_t(table.OverrideBorderColor() ? 1 : 0));
    writer_.WriteValue(95, int32_t(table.OverrideBorderLineWeight() ? 1 : 0));
    writer_.WriteValue(96, int32_t(table.OverrideBorderVisibility() ? 1 : 0));
    // One variable for the whole table: each writeKeptGroup call below receives it, for table and
    // cell groups alike, and it goes to notifyGoneReferences once after the last of them.
    size_t gone = 0;
    // Called twice, with false before the row heights and with true after the last cell. Each kept
    // group matches just one of the calls, so it is written once and in its stored order within
    // that half.
    const auto writeTableGroups = [&](bool afterCells) {
        for (const auto &group : table.KeptGroups())
            if (group.AfterCells == afterCells) writeKeptGroup(group, gone);
    };
    writeTableGroups(false);
    for (const auto &row : table.Rows()) writer_.WriteValue(141, row.Height);
    for (const auto &column : table.Columns()) writer_.WriteValue(142, column.Width);
    const auto writeCell = [&](const document::TableCell &cell) {
        // Group 171 must stay the first group of a cell, as it is what separates one cell's run
        // from the next. Kept groups of slot 0 therefore follow the fixed groups.
        writer_.WriteValue(171, static_cast<int16_t>(cell.Type));
        writer_.WriteValue(172, cell.EdgeFlags);
        writer_.WriteValue(173, cell.MergedValue);
        writer_.WriteValue(174, int16_t(cell.AutoFit ? 1 : 0));
        writer_.WriteValue(175, static_cast<int16_t>(cell.BorderWidth));
        writer_.WriteValue(176, static_cast<int16_t>(cell.BorderHeight));
        writer_.WriteValue(177, cell.CellOverrideFlags);
        writer_.WriteValue(178, cell.VirtualEdgeFlag);
        writer_.WriteValue(145, cell.Rotation);
        // Slots place the kept groups inside the cell's run: 0 before the contents, 1 between
        // contents and style overrides, 2 at the end. A group with another slot number is not
        // written.
        const auto writeCellGroups = [&](uint8_t slot) {
            for (const auto &group : cell.KeptGroups)
                if (group.Slot == slot) writeKeptGroup(group, gone);
        };
        writeCellGroups(0);

        // One text content goes in 1 and 2 groups, the form every version reads; other contents,
        // or several, each in a value block.
        const auto isText = [](const document::CellContent &content) {
            // A value that holds nothing still counts as text when its declared type is String, so
            // an empty text cell keeps the plain form and does not become a value block.
            const document::CadValue &value = content.CadValue;
            return std::holds_alternative<std::string>(value.Value()) ||
                   (std::holds_alternative<std::monostate>(value.Value()) &&
                    value.ValueType == document::CadValueType::String);
        };
        // One text content goes to the plain form. One number, or two texts, go to the loop as one
        // or two CELL_VALUE blocks. A cell without contents also takes the loop, which then writes
        // nothing.
        if (cell.Contents.size() == 1 && isText(cell.Contents.front())) {
            // The pointer is null for the String value that holds nothing, which isText let
            // through. It is then written as an empty string.
            const auto *text = std::get_if<std::string>(&cell.Contents.front().CadValue.Value());
            writeLongTextValue(1, 2, text ? *text : std::string());
        } else {
            for (const auto &content : cell.Contents) {
                writer_.WriteValue(301, "CELL_VALUE");
                writeCadValue(content.CadValue);
            }
        }
        writeCellGroups(1);

        // The cell's overrides of its style, where it has them.
        const document::TableStyle::CellStyle &style = cell.StyleOverride;
        // ByBlock is the value that leaves the group out. The group carries a colour index, so a
        // true colour is not written through it either.
        const auto color = [&](int code, const document::Color &c) {
            if (!c.IsByBlock() && !c.IsTrueColor()) writer_.WriteValue(code, c.Index());
        };
        // As with the colours, ByBlock means that no group is written for this border.
        const auto weight = [&](int code, document::LineWeightType w) {
            if (w != document::LineWeightType::ByBlock) writer_.WriteValue(code, static_cast<int16_t>(w));
        };
        color(64, style.ContentColor);
        color(63, style.BackgroundColor);
        // The codes do not rise in the order top, right, bottom, left, so pair them with care.
        // Each border's line weight code is its colour code plus 210: right is 65 and 275, top is
        // 69 and 279.
        color(69, style.TopBorder.Color);
        color(65, style.RightBorder.Color);
        color(66, style.BottomBorder.Color);
        color(68, style.LeftBorder.Color);
        weight(279, style.TopBorder.LineWeight);
        weight(275, style.RightBorder.LineWeight);
        weight(276, style.BottomBorder.LineWeight);
        weight(278, style.LeftBorder.LineWeight);
        // Written only when the fill is on. The absence of the group stands for off, so no zero is
        // sent.
        if (style.IsFillColorOn) writer_.WriteValue(283, int16_t(1));
        writeCellGroups(2);
    };
    // Cells carry no row or column number in the file. Their place follows from this order alone,
    // together with the counts in 91 and 92.
    for (const auto &row : table.Rows())
        for (const auto &cell : row.Cells) writeCell(cell);
    writeTableGroups(true);
    // Has to stay after the trailing table groups, because those calls also receive the variable
    // passed here.
    notifyGoneReferences(table, gone);
}

// Writes a complete record, from its group 0 on, for the end object of an insert's attributes or a
// polyline's vertices. It does not go through writeEntity, so the handle, owner and layer groups
// are all set here.
void DxfSectionWriterBase::writeSeqend(const document::CadObject &seqend)
{
    writer_.WriteValue(0, "SEQEND");
    writer_.WriteValue(5, seqend.Handle());
    const document::IHandledCadObject *owner = seqend.Owner();
    // An end object without an owner gets owner handle 0, so the group is present in either case.
    writer_.WriteValue(330, owner ? owner->Handle() : uint64_t(0));
    writer_.WriteValue(100, "AcDbEntity");
    const auto *entity = dynamic_cast<const entities::Entity *>(&seqend);
    // The parameter is a plain CadObject, which has to be an Entity to give a layer. Otherwise the
    // record goes on layer 0, which every drawing has.
    writer_.WriteValue(8, entity ? entity->GetLayer()->Name() : std::string("0"));
}

void DxfSectionWriterBase::writePolyline(entities::PolylineBase &polyline)
{
    using namespace entities;
    // The exact type picks the map, and any other type throws before this method has written a
    // group. The casts further down rely on this check: one of the four must succeed.
    const document::DxfClassMap *map = nullptr;
    if (isExactly<Polyline2D>(polyline)) map = classMap(Polyline2D::DxfDescriptor());
    else if (isExactly<Polyline3D>(polyline)) map = classMap(Polyline3D::DxfDescriptor());
    else if (isExactly<PolyfaceMesh>(polyline)) map = classMap(PolyfaceMesh::DxfDescriptor());
    else if (isExactly<PolygonMesh>(polyline)) map = classMap(PolygonMesh::DxfDescriptor());
    else
        throw CadException(ErrorKind::NotImplemented,
                           "Polyline not implemented " + polyline.QualifiedName());

    // The marker is taken from the object, so the four kinds share this code although their
    // subclass names differ.
    writer_.WriteValue(100, polyline.SubclassMarker(), map);
    // Release 12 readers look for the flag that vertices follow.
    if (version_ <= document::ACadVersion::AC1009) writer_.WriteValue(66, int16_t(1));
    // The point in 10, 20 and 30 is no real position: only its Z counts, as the elevation. An
    // elevation of 5 gives 0, 0, 5.
    writer_.WriteValue(10, int32_t(0));
    writer_.WriteValue(20, int32_t(0));
    writer_.WriteValue(30, polyline.Elevation());
    writer_.WriteValue(70, static_cast<int16_t>(polyline.Flags()), map);
    writer_.WriteValue(75, static_cast<int16_t>(polyline.SmoothSurface()), map);
    if (auto *mesh = dynamic_cast<PolygonMesh *>(&polyline)) {
        // For a polygon mesh 71 and 72 are the vertex counts in the M and N directions, and 73 and
        // 74 the smooth surface densities. Zero is the default, so those groups are left out.
        writer_.WriteIfNotDefault<int16_t>(71, mesh->MVertexCount(), 0, map);
        writer_.WriteIfNotDefault<int16_t>(72, mesh->NVertexCount(), 0, map);
        writer_.WriteIfNotDefault<int16_t>(73, mesh->MSmoothSurfaceDensity(), 0, map);
        writer_.WriteIfNotDefault<int16_t>(74, mesh->NSmoothSurfaceDensity(), 0, map);
    } else if (auto *face = dynamic_cast<PolyfaceMesh *>(&polyline)) {
        // A polyface mesh reuses 71 and 72 for the number of vertices and the number of faces.
        // This branch and the one above must therefore never both run.
        writer_.WriteIfNotDefault<int32_t>(71, int32_t(face->Vertices().Count()), 0, map);
        writer_.WriteIfNotDefault<int32_t>(72, int32_t(face->Faces().Count()), 0, map);
    }
    writer_.Write(210, polyline.Normal(), map);
    // The extended data ends the polyline's own record, before its vertices and SEQEND.
    writeExtendedData(polyline.ExtendedData());

    // Readers take the records up to the SEQEND as the polyline's: one without vertices is
    // closed too, by a SEQEND of no handle of its own (its collection registers none).
    auto writeChildren = [this, &polyline](auto &poly) {
        // The lambda is generic because it has to work on the concrete polyline type, whose own
        // Vertices collection it walks. Empty entries are skipped.
        auto &vertices = poly.Vertices();
        for (size_t i = 0; i < vertices.Count(); ++i)
            if (auto v = vertices[i]) writeEntity(*v);
        // Decided at compile time, as Faces is asked for only where the type is PolyfaceMesh. The
        // faces come after all vertices, since face records refer to vertices by index.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(poly)>, PolyfaceMesh>) {
            auto &faces = poly.Faces();
            for (size_t i = 0; i < faces.Count(); ++i)
                if (auto f = faces[i]) writeEntity(*f);
        }
        // The collection's own end object keeps its handle and owner. The other branch has no such
        // object to draw on and takes the owner handle and the layer from the polyline itself.
        if (auto seqend = vertices.Seqend()) {
            writeSeqend(*seqend);
        } else {
            writer_.WriteValue(0, "SEQEND");
            writer_.WriteValue(330, polyline.Handle());
            writer_.WriteValue(100, "AcDbEntity");
            writer_.WriteValue(8, polyline.GetLayer()->Name());
        }
    };
    // Each branch instantiates the lambda for its own type, and at most one runs. A new kind of
    // polyline needs a branch here as well as in the map choice at the top, or its vertices would
    // be left out without an error.
    if (auto *p = dynamic_cast<Polyline2D *>(&polyline)) writeChildren(*p);
    else if (auto *p = dynamic_cast<Polyline3D *>(&polyline)) writeChildren(*p);
    else if (auto *p = dynamic_cast<PolyfaceMesh *>(&polyline)) writeChildren(*p);
    else if (auto *p = dynamic_cast<PolygonMesh *>(&polyline)) writeChildren(*p);
}

// Serves the vertices of all polyline kinds and the face records of a polyface mesh, which
// writePolyline sends through writeEntity one by one.
void DxfSectionWriterBase::writeVertex(const entities::Vertex &vertex)
{
    using namespace entities;
    const auto *map = classMap(Vertex::DxfDescriptor());
    const auto *face = dynamic_cast<const VertexFaceRecord *>(&vertex);
    // A plain vertex carries two markers, AcDbVertex and then the one of its kind. A face record
    // carries only its own.
    if (!face) writer_.WriteValue(100, "AcDbVertex");
    writer_.WriteValue(100, vertex.SubclassMarker());
    writer_.Write(10, vertex.Location(), map);
    // Widths and bulge are left out when zero, so a straight vertex without width stays short.
    writer_.WriteIfNotDefault<double>(40, vertex.StartWidth(), 0.0, map);
    writer_.WriteIfNotDefault<double>(41, vertex.EndWidth(), 0.0, map);
    writer_.WriteIfNotDefault<double>(42, vertex.Bulge(), 0.0, map);
    writer_.WriteValue(70, static_cast<int32_t>(vertex.Flags()), map);
    writer_.WriteValue(50, vertex.CurveTangent(), map);
    // The indices go out as the record holds them, without the zero test that the widths get.
    // Nothing here checks them against the number of vertices.
    if (face) {
        writer_.WriteValue(71, face->Index1(), map);
        writer_.WriteValue(72, face->Index2(), map);
        writer_.WriteValue(73, face->Index3(), map);
        writer_.WriteValue(74, face->Index4(), map);
    }
}

void DxfSectionWriterBase::writeLwPolyline(const entities::LwPolyline &polyline)
{
    const auto *map = classMap(entities::LwPolyline::DxfDescriptor());
    const auto &vertices = polyline.Vertices();
    writer_.WriteValue(100, "AcDbPolyline");
    // The vertex count precedes the vertices because they have no records of their own: they are
    // runs of groups inside this one record.
    writer_.WriteValue(90, static_cast<int32_t>(vertices.size()));
    writer_.WriteValue(70, static_cast<int16_t>(polyline.Flags()));
    if (polyline.ConstantWidth() != 0) writer_.WriteValue(43, polyline.ConstantWidth());
    // Vertices are stored in the plane, so the height they share is given once here and not with
    // each point.
    writer_.WriteValue(38, polyline.Elevation());
    writer_.WriteValue(39, polyline.Thickness());
    for (const auto &v : vertices) {
        // Each group 10 starts a new vertex, so the point must come before its widths and bulge.
        // Written after them, the values would fall to the previous vertex.
        writer_.Write(10, v.Location());
        writer_.WriteValue(40, v.StartWidth());
        writer_.WriteValue(41, v.EndWidth());
        writer_.WriteValue(42, v.Bulge());
    }
    writer_.Write(210, polyline.Normal(), map);
}

// Release 12 has no LWPOLYLINE, so the entity is turned into the older form: a POLYLINE record,
// one VERTEX record per vertex and a SEQEND. Unlike the other writers here it starts with group 0
// and writes the common data itself.
void DxfSectionWriterBase::writeLwPolylineRelease12(entities::LwPolyline &polyline)
{
    using entities::LwPolylineFlags;
    const auto flags = static_cast<int32_t>(polyline.Flags());
    const std::string layer = polyline.GetLayer()->Name();
    writer_.WriteValue(0, "POLYLINE");
    writeCommonObjectData(polyline);
    writeCommonEntityData(polyline);
    writer_.WriteValue(66, int16_t(1));
    writer_.Write(10, math::XYZ{0, 0, polyline.Elevation()});
    if (polyline.Thickness() != 0) writer_.WriteValue(39, polyline.Thickness());
    // The flags are translated bit by bit, not cast, so only these two pass into the old record. A
    // closed polyline with Plinegen set gives 1 | 128 = 129.
    int16_t out = 0;
    if (flags & static_cast<int32_t>(LwPolylineFlags::Closed)) out |= 1;
    if (flags & static_cast<int32_t>(LwPolylineFlags::Plinegen)) out |= 128;
    writer_.WriteValue(70, out);
    if (polyline.ConstantWidth() != 0) {
        // The old form has no single constant width, so it is given as both the default start and
        // the default end width.
        writer_.WriteValue(40, polyline.ConstantWidth());
        writer_.WriteValue(41, polyline.ConstantWidth());
    }
    writer_.Write(210, polyline.Normal());
    // The vertices and the end have no handles of their own: readers give them new ones.
    for (const auto &v : polyline.Vertices()) {
        writer_.WriteValue(0, "VERTEX");
        writer_.WriteValue(8, layer);
        // The old vertices are full 3D points, so the shared elevation is repeated in each: vertex
        // (2, 3) at elevation 5 becomes 2, 3, 5.
        writer_.Write(10, math::XYZ{v.Location().X, v.Location().Y, polyline.Elevation()});
        if (v.StartWidth() != 0) writer_.WriteValue(40, v.StartWidth());
        if (v.EndWidth() != 0) writer_.WriteValue(41, v.EndWidth());
        if (v.Bulge() != 0) writer_.WriteValue(42, v.Bulge());
        writer_.WriteValue(70, int16_t(0));
    }
    // Written even when there are no vertices, because the group 66 above has already announced a
    // sequence that needs an end.
    writer_.WriteValue(0, "SEQEND");
    writer_.WriteValue(8, layer);
}

} // namespace ostrel::dxf
