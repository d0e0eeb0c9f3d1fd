// Routines of the draw-order table, the spatial filter, the geographic data and proxy objects.
#include <cmath>

#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/dxf_class.h"
#include "document/raster_objects.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/cad_document_builder.h"
#include "io/cad_exception.h"
#include "io/templates/object_templates.h"
#include "math/matrix.h"

namespace ostrel::dxf {

using document::DxfMap;
using document::GroupCodeValueType;
using io::CadTemplate;

namespace {

// Gives the value kind as text for the notifications of readSortentsTable.
const char *kindName(GroupCodeValueType kind)
{
    switch (kind) {
    case GroupCodeValueType::None: return "None";
    case GroupCodeValueType::String: return "String";
    case GroupCodeValueType::Point3D: return "Point3D";
    case GroupCodeValueType::Double: return "Double";
    case GroupCodeValueType::Byte: return "Byte";
    case GroupCodeValueType::Int16: return "Int16";
    case GroupCodeValueType::Int32: return "Int32";
    case GroupCodeValueType::Int64: return "Int64";
    case GroupCodeValueType::Handle: return "Handle";
    case GroupCodeValueType::ObjectId: return "ObjectId";
    case GroupCodeValueType::Bool: return "Bool";
    case GroupCodeValueType::Chunk: return "Chunk";
    case GroupCodeValueType::Comment: return "Comment";
    case GroupCodeValueType::ExtendedDataString: return "ExtendedDataString";
    case GroupCodeValueType::ExtendedDataChunk: return "ExtendedDataChunk";
    case GroupCodeValueType::ExtendedDataHandle: return "ExtendedDataHandle";
    case GroupCodeValueType::ExtendedDataDouble: return "ExtendedDataDouble";
    case GroupCodeValueType::ExtendedDataInt16: return "ExtendedDataInt16";
    case GroupCodeValueType::ExtendedDataInt32: return "ExtendedDataInt32";
    }
    // Reached for a value that matches none of the enumerators above, so that the function returns
    // a printable name for it too.
    return "None";
}

} // namespace

// Reads the whole record in one call, unlike the routines below that take the current group, and
// returns with the closing code 0 current. Two loops are needed because codes change meaning at
// the subclass marker: 5 is the handle of the table before it and a sort handle after it, 330 the
// owner before and the block owner after.
std::shared_ptr<CadTemplate> DxfObjectsSectionReader::readSortentsTable()
{
    auto table = std::make_shared<document::SortEntitiesTable>();
    auto tmpl = std::make_shared<io::CadSortensTableTemplate>(table);
    // The head up to the subclass marker; a record without one ends at its last group.
    _reader.ReadNext();
    while (_reader.Code() != 100 && _reader.Code() != 0) {
        switch (_reader.Code()) {
        case 5: table->SetHandle(_reader.ValueAsHandle()); break;
        case 102: readDefinedGroups(*tmpl); break;
        case 330: tmpl->OwnerHandle = _reader.ValueAsHandle(); break;
        default:
            // The text is put together only when someone listens, which spares the string work on
            // a quiet read.
            if (listening())
                notify("Unhandled dxf code " + std::to_string(_reader.Code()) + " at line " +
                           std::to_string(_reader.Position()) + ".",
                       io::NotificationType::None);
            break;
        }
        _reader.ReadNext();
    }
    // Without a subclass marker there are no pairs to read; the table keeps its head data and an
    // empty list of values.
    if (_reader.Code() == 0) return tmpl;
    _reader.ReadNext();

    // Halves of the pair being collected. They are optional so that a missing half can be told
    // from a handle of 0.
    std::optional<uint64_t> sortHandle, entityHandle;
    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 5: sortHandle = _reader.ValueAsHandle(); break;
        case 330: tmpl->BlockOwnerHandle = _reader.ValueAsHandle(); break;
        case 331: entityHandle = _reader.ValueAsHandle(); break;
        default:
            if (listening())
                notify(std::string("Group Code not handled ") + kindName(_reader.GroupCodeValue()) + " for " +
                           table->QualifiedName() + ", code : " + std::to_string(_reader.Code()) +
                           " | value : " + _reader.ValueAsString(),
                       io::NotificationType::None);
            break;
        }
        // A pair is stored as soon as both halves are there, in whichever order they came: 331
        // with A1 and then 5 with B2 give (B2, A1), sort handle first. Both are then cleared for
        // the next pair. A half repeated before its partner replaces the earlier one, and a half
        // left over at the end of the record is dropped.
        if (sortHandle && entityHandle) {
            tmpl->Values.emplace_back(sortHandle, entityHandle);
            sortHandle.reset();
            entityHandle.reset();
        }
        _reader.ReadNext();
    }
    return tmpl;
}

bool DxfObjectsSectionReader::readSpatialFilter(CadTemplate &tmpl, DxfMap &map)
{
    auto &filter = static_cast<io::CadSpatialFilterTemplate &>(tmpl);
    auto &object = static_cast<document::SpatialFilter &>(*tmpl.CadObject);
    switch (_reader.Code()) {
    case 10:
        // An X opens a new point with Y at 0, and the 20 that follows completes the last point. So
        // 10, 20, 10, 20 with 1, 2, 3, 4 give (1, 2) and (3, 4).
        object.BoundaryPoints().push_back(math::XY{_reader.ValueAsDouble(), 0});
        return true;
    case 20:
        // Taking back() of an empty vector is undefined, so a Y without a point is turned into an
        // error first.
        if (object.BoundaryPoints().empty())
            throw CadException(ErrorKind::InvalidOperation, "Boundary point Y without its X.");
        object.BoundaryPoints().back().Y = _reader.ValueAsDouble();
        return true;
    case 40:
        // Code 40 has three uses, told apart by what was read before: the front distance if the
        // front plane is on, then the inverse insert transform, then the insert transform. With
        // the plane on, 25 values are spread as 1, 12 and 12 over three calls. The plane switch
        // therefore has to be set before the first 40 arrives.
        if (object.ClipFrontPlane() && !filter.HasFrontPlane) {
            object.SetFrontDistance(_reader.ValueAsDouble());
            filter.HasFrontPlane = true;
            return true;
        }
        // Twelve values of a 3 by 4 transform, column by column.
        if (!filter.InsertTransformRead) {
            // readMatrixValues stops on the twelfth value and leaves it current, so this call ends
            // on a group already used, like the single-group cases.
            object.SetInverseInsertTransform(readMatrixValues(12));
            filter.InsertTransformRead = true;
        } else {
            object.SetInsertTransform(readMatrixValues(12));
        }
        return true;
    default:
        return assignFromMap(tmpl, map, "AcDbSpatialFilter");
    }
}

bool DxfObjectsSectionReader::readGeoData(CadTemplate &tmpl, DxfMap &map)
{
    auto &geo = static_cast<document::GeoData &>(*tmpl.CadObject);
    // Asked anew on each call, so the meaning of the codes below depends on the version having
    // been set by an earlier group.
    const bool legacy = geo.Version() == document::GeoDataVersion::R2009;
    const int code = _reader.Code();
    if (legacy) {
        // The point is copied, changed in one coordinate and written back, which lets the three
        // groups arrive in any order. Code 40 fills Y and 41 fills X.
        math::XYZ reference = geo.ReferencePoint();
        switch (code) {
        case 40: reference.Y = _reader.ValueAsDouble(); geo.SetReferencePoint(reference); return true;
        case 41: reference.X = _reader.ValueAsDouble(); geo.SetReferencePoint(reference); return true;
        case 42: reference.Z = _reader.ValueAsDouble(); geo.SetReferencePoint(reference); return true;
        case 46: geo.SetHorizontalUnitScale(_reader.ValueAsDouble()); return true;
        case 52: {
            const double a = _reader.ValueAsAngle();
            // Turns an angle measured clockwise from the Y axis into a direction vector: 0 gives
            // (0, 1), and a quarter turn gives (1, 0).
            const double turn = 1.5707963267948966 - a;
            geo.SetNorthDirection(math::XY{std::cos(turn), std::sin(turn)});
            return true;
        }
        // Other codes of an older record go on to the switch shared by both versions.
        default: break;
        }
    }
    switch (code) {
    // Taken without being stored; returning true keeps these groups away from the map.
    case 43: case 44: case 45: case 54: case 94:
    case 3: case 4: case 14: case 15: case 16: case 17: case 24: case 25: case 26: case 27:
    case 140: case 292: case 293: case 304:
        return true;
    case 93: {
        // Reads four groups per point, by position and not by code, so they have to follow the
        // count as source X, source Y, destination X, destination Y. A count of 2 consumes eight
        // groups and leaves the last one current; 0 or less consumes none.
        const int32_t n = _reader.ValueAsInt();
        for (int32_t i = 0; i < n; ++i) {
            document::GeoData::GeoMeshPoint point;
            _reader.ReadNext();
            point.Source.X = _reader.ValueAsDouble();
            _reader.ReadNext();
            point.Source.Y = _reader.ValueAsDouble();
            _reader.ReadNext();
            point.Destination.X = _reader.ValueAsDouble();
            _reader.ReadNext();
            point.Destination.Y = _reader.ValueAsDouble();
            geo.Points().push_back(point);
        }
        return true;
    }
    case 96: {
        // The same scheme with three indices per face, so a count of 2 consumes six groups.
        const int32_t n = _reader.ValueAsInt();
        for (int32_t i = 0; i < n; ++i) {
            document::GeoData::GeoMeshFace face;
            _reader.ReadNext();
            face.Index1 = _reader.ValueAsInt();
            _reader.ReadNext();
            face.Index2 = _reader.ValueAsInt();
            _reader.ReadNext();
            face.Index3 = _reader.ValueAsInt();
            geo.Faces().push_back(face);
        }
        return true;
    }
    case 330:
        // The first 330 is the owner; the one inside the record names the host block.
        if (currentSubclass != "AcDbGeoData") break;
        static_cast<io::CadGeoDataTemplate &>(tmpl).HostBlockHandle = _reader.ValueAsHandle();
        return true;
    case 301:
    case 303:
        // A long definition comes as 303 pieces and the 301 main group, in either order: the
        // pieces and the main group are joined in file order.
        geo.SetCoordinateSystemDefinition(geo.CoordinateSystemDefinition() + _reader.ValueAsString());
        return true;
    default:
        break;
    }
    return assignFromMap(tmpl, map, "AcDbGeoData");
}

bool DxfObjectsSectionReader::readProxyObject(CadTemplate &tmpl, DxfMap &map)
{
    auto &proxy = static_cast<io::CadProxyObjectTemplate &>(tmpl);
    auto &object = static_cast<document::ProxyObject &>(*tmpl.CadObject);
    switch (_reader.Code()) {
    case 91: {
        std::shared_ptr<document::DxfClass> dxfClass;
        // The class is found by its number among those the document already holds, so they have to
        // be in place before this object is read. An unknown number leaves the class unset and the
        // group still counts as handled.
        if (_builder.DocumentToBuild().Classes().TryGetByClassNumber(_reader.ValueAsShort(), dxfClass))
            object.SetDxfClass(dxfClass);
        return true;
    }
    case 71: case 90: case 94: case 97: case 161: case 162:
        return true;
    case 95: {
        // Two numbers share one value: the low 16 bits are the version and the high 16 bits the
        // maintenance version. For example 327713 is 5 * 65536 + 33, which gives version 33 and
        // maintenance 5. The unsigned type makes the shift fill with zeros.
        const uint32_t format = static_cast<uint32_t>(_reader.ValueAsInt());
        object.SetVersion(static_cast<document::ACadVersion>(format & 0xFFFF));
        object.SetMaintenanceVersion(static_cast<int32_t>(format >> 16));
        return true;
    }
    case 310:
    case 311:
        // Gathered while the object is read and stored when it ends.
        if (const auto *chunk = _reader.ValueAsBinaryChunk()) {
            // The two codes feed separate buffers, which are members because the chunks of one
            // object are spread over several calls. Chunks are appended in file order.
            auto &bytes = _reader.Code() == 310 ? proxyBinaryData_ : proxyData_;
            bytes.insert(bytes.end(), chunk->begin(), chunk->end());
        }
        return true;
    case 330: case 340: case 350: case 360:
        // The four reference codes share one list in file order; the code that brought a handle is
        // not kept with it.
        proxy.Entries.push_back(_reader.ValueAsHandle());
        return true;
    default:
        return assignFromMap(tmpl, map, "AcDbProxyObject");
    }
}

} // namespace ostrel::dxf
