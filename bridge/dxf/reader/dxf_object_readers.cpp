// Routines of the objects that organise a drawing: dictionaries, extended records, groups,
// book colours, layouts and plot settings, scales and visual styles.
#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/cad_exception.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/layout_templates.h"
#include "io/templates/object_templates.h"
#include "io/templates/xrecord_template.h"

namespace ostrel::dxf {

using document::DxfMap;
using document::DxfValue;
using document::GroupCodeValueType;
using io::CadTemplate;

bool DxfObjectsSectionReader::readDictionary(CadTemplate &tmpl, DxfMap &map)
{
    auto &dict = static_cast<io::CadDictionaryTemplate &>(tmpl);
    auto &object = static_cast<document::CadDictionary &>(*tmpl.CadObject);
    switch (_reader.Code()) {
    case 3:
        // A repeated name is a duplicate key.
        dict.Entries.Add(_reader.ValueAsString(), std::nullopt);
        return true;
    case 280:
        object.SetHardOwnerFlag(_reader.ValueAsBool());
        return true;
    case 281:
        object.SetClonningFlags(static_cast<document::DictionaryCloningFlags>(_reader.ValueAsShort()));
        return true;
    case 350:
    case 360: {
        if (dict.Entries.Count() == 0)
            throw CadException(ErrorKind::InvalidOperation,
                               "Dictionary entry handle " + std::to_string(_reader.ValueAsHandle()) +
                                   " without an entry name.");
        // The entry added last is the last one in insertion order.
        auto last = dict.Entries.end() - 1;
        dict.Entries[last->first] = _reader.ValueAsHandle();
        return true;
    }
    default:
        return assignFromMap(tmpl, map, "AcDbDictionary");
    }
}

bool DxfObjectsSectionReader::readDictionaryWithDefault(CadTemplate &tmpl, DxfMap &map)
{
    auto &dict = static_cast<io::CadDictionaryWithDefaultTemplate &>(tmpl);
    if (_reader.Code() == 340) {
        dict.DefaultEntryHandle = _reader.ValueAsHandle();
        return true;
    }
    if (assignFromMap(tmpl, map, "AcDbDictionaryWithDefault")) return true;
    return readDictionary(tmpl, map);
}

bool DxfObjectsSectionReader::readXRecord(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 100 && _reader.ValueAsString() == "AcDbXrecord") {
        currentSubclass = "AcDbXrecord";
        readXRecordEntries(tmpl);
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbXrecord");
}

void DxfObjectsSectionReader::readXRecordEntries(CadTemplate &tmpl)
{
    auto &record = static_cast<document::XRecord &>(*tmpl.CadObject);
    auto &xrecord = static_cast<io::CadXRecordTemplate &>(tmpl);
    _reader.ReadNext();
    if (_reader.Code() == 280) {
        record.SetCloningFlags(static_cast<document::DictionaryCloningFlags>(_reader.ValueAsShort()));
        _reader.ReadNext();
    }
    while (_reader.Code() != 0) {
        const int code = _reader.Code();
        switch (_reader.GroupCodeValue()) {
        case GroupCodeValueType::Point3D: {
            // The two groups that follow are Y and Z whatever their codes.
            const double x = _reader.ValueAsDouble();
            _reader.ReadNext();
            const double y = _reader.ValueAsDouble();
            _reader.ReadNext();
            const double z = _reader.ValueAsDouble();
            record.CreateEntry(code, DxfValue(math::XYZ{x, y, z}));
            break;
        }
        case GroupCodeValueType::Handle:
        case GroupCodeValueType::ObjectId:
        case GroupCodeValueType::ExtendedDataHandle:
            xrecord.AddHandleReference(record.CreateEntry(code, DxfValue(_reader.ValueAsHandle())));
            break;
        default:
            record.CreateEntry(code, _reader.Value());
            break;
        }
        _reader.ReadNext();
    }
}

bool DxfObjectsSectionReader::readGroup(CadTemplate &tmpl, DxfMap &map)
{
    auto &group = static_cast<io::CadGroupTemplate &>(tmpl);
    switch (_reader.Code()) {
    case 70:
        // Whether a group is unnamed follows from its name.
        return true;
    case 340:
        group.Handles.Add(_reader.ValueAsHandle());
        return true;
    default:
        return assignFromMap(tmpl, map, tmpl.CadObject->SubclassMarker());
    }
}

bool DxfObjectsSectionReader::readBookColor(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 430) {
        // "book$colour" names both; a text without "$" is the colour name alone.
        static_cast<document::BookColor &>(*tmpl.CadObject).SetName(_reader.ValueAsString());
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbColor");
}

bool DxfObjectsSectionReader::readLayout(CadTemplate &tmpl, DxfMap &map)
{
    auto &layout = static_cast<io::CadLayoutTemplate &>(tmpl);
    switch (_reader.Code()) {
    case 330:
        // The first 330 is the owner (common codes), the second the layout's block record; one
        // inside the layout's own part is always the block record, also when no owner came first.
        if (!tmpl.OwnerHandle && currentSubclass != "AcDbLayout") return false;
        layout.PaperSpaceBlockHandle = _reader.ValueAsHandle();
        return true;
    case 331:
        layout.LasActiveViewportHandle = _reader.ValueAsHandle();
        return true;
    case 345:
        layout.NamesUcsHandle = _reader.ValueAsHandle();
        return true;
    case 346:
        layout.BaseUcsHandle = _reader.ValueAsHandle();
        return true;
    default:
        break;
    }
    // The plot-settings part and the layout part share codes (1, 70, 76): inside the
    // plot-settings part its own map comes first, so the page name and the plot flags are not
    // taken for the layout's name and flags.
    if (currentSubclass == "AcDbPlotSettings")
        return readPlotSettings(tmpl, map) || assignFromMap(tmpl, map, "AcDbLayout");
    return assignFromMap(tmpl, map, "AcDbLayout") || readPlotSettings(tmpl, map);
}

bool DxfObjectsSectionReader::readPlotSettings(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbPlotSettings");
}

bool DxfObjectsSectionReader::readScale(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 70) return true;
    return assignFromMap(tmpl, map, "AcDbScale");
}

bool DxfObjectsSectionReader::readVisualStyle(CadTemplate &, DxfMap &)
{
    // The style keeps its class defaults; its handle, owner, application groups and extended
    // data go their usual way, so references to it stay valid.
    switch (_reader.Code()) {
    case 5:
    case 102:
    case 330:
    case 1001:
        return false;
    default:
        return true;
    }
}

} // namespace ostrel::dxf
