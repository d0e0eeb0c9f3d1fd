// Routines of table styles with their cell styles, fields and field lists.
#include "document/annotation_context.h"
#include "document/color.h"
#include "document/table_style.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/cad_exception.h"
#include "io/templates/cad_table_templates.h"

namespace ostrel::dxf {

using document::DxfMap;
using document::TableStyle;
using io::CadTemplate;

namespace {

// The borders of a TABLESTYLE cell style by their number in the record.
TableStyle::CellBorder &borderOf(TableStyle::CellStyle &style, int n)
{
    // Callers pass the group code less the base of its run, so 66 - 64, 276 - 274 and 286 - 284
    // give 2 and reach the bottom border. A number outside 0 to 4 yields the right border, so the
    // range has to be settled before the call.
    switch (n) {
    case 0: return style.TopBorder;
    case 1: return style.HorizontalInsideBorder;
    case 2: return style.BottomBorder;
    case 3: return style.LeftBorder;
    case 4: return style.VerticalInsideBorder;
    default: return style.RightBorder;
    }
}

// Decides whether a group belongs to a cell style or goes to the map. The last branch of
// readTableStyle treats what is left as one of the three border runs, so a code added here needs
// its own case there.
bool isCellStyleCode(int code)
{
    switch (code) {
    case 62: case 63: case 90: case 91: case 94: case 140: case 170: case 283:
        return true;
    default:
        return (code >= 64 && code <= 69) || (code >= 274 && code <= 279) || (code >= 284 && code <= 289);
    }
}

} // namespace

// Handles one group per call. The cell style that groups belong to is remembered in the template
// as CurrentCellStyleTemplate, which makes the order of groups in the record matter.
bool DxfObjectsSectionReader::readTableStyle(CadTemplate &tmpl, DxfMap &map)
{
    auto &styleTemplate = static_cast<io::CadTableStyleTemplate &>(tmpl);
    const int code = _reader.Code();
    // A text style name opens a new cell style, and the cell style groups after it go to that
    // style until the next 7.
    if (code == 7) {
        styleTemplate.CreateCurrentCellStyleTemplate().TextStyleName = _reader.ValueAsString();
        return true;
    }
    if (code == 1) return true;
    // The name of the cell style follows its text style.
    if (code == 300 && styleTemplate.CurrentCellStyleTemplate) {
        // With no cell style open yet, a 300 falls through to the map, because isCellStyleCode
        // does not list it.
        styleTemplate.CurrentCellStyleTemplate->GetCellStyle().Name = _reader.ValueAsString();
        return true;
    }
    if (!isCellStyleCode(code)) return assignFromMap(tmpl, map, tmpl.CadObject->SubclassMarker());

    // Without this check a colour or border group ahead of the first 7 would dereference an empty
    // template. It raises an error and is not offered to the map.
    if (!styleTemplate.CurrentCellStyleTemplate)
        throw CadException(ErrorKind::InvalidOperation,
                           "Cell style group " + std::to_string(code) + " before the first cell style.");
    TableStyle::CellStyle &style = styleTemplate.CurrentCellStyleTemplate->GetCellStyle();
    switch (code) {
    case 62: style.Color = document::Color(_reader.ValueAsShort()); break;
    case 63: style.BackgroundColor = document::Color(_reader.ValueAsShort()); break;
    case 90: style.Type = static_cast<TableStyle::CellStyleType>(_reader.ValueAsShort()); break;
    case 91: style.StyleClass = static_cast<TableStyle::CellStyleClass>(_reader.ValueAsShort()); break;
    case 94: style.Alignment = _reader.ValueAsInt(); break;
    case 140: style.TextHeight = _reader.ValueAsDouble(); break;
    case 170: style.CellAlignment = static_cast<TableStyle::CellAlignmentType>(_reader.ValueAsShort()); break;
    case 283: style.IsFillColorOn = _reader.ValueAsBool(); break;
    default:
        // Three runs of six codes share one border order: colour, line weight, invisibility. Code
        // 67 sets the colour of border 3, the left one, and 277 its line weight. The weight is
        // narrowed to a signed 16-bit number, so 65534 becomes -2.
        if (code >= 64 && code <= 69)
            borderOf(style, code - 64).Color = document::Color(_reader.ValueAsShort());
        else if (code >= 274 && code <= 279)
            borderOf(style, code - 274).LineWeight =
                static_cast<document::LineWeightType>(static_cast<int16_t>(_reader.ValueAsInt()));
        else
            borderOf(style, code - 284).IsInvisible = _reader.ValueAsBool();
        break;
    }
    return true;
}

bool DxfObjectsSectionReader::readField(CadTemplate &tmpl, DxfMap &map)
{
    auto &fieldTemplate = static_cast<io::CadFieldTemplate &>(tmpl);
    auto &field = static_cast<document::Field &>(*tmpl.CadObject);
    // A long code or format comes as pieces (3, 9) and the main group (2, 301), in either
    // order: they are joined in file order.
    auto append = [this](std::optional<std::string> &text) { text = text.value_or("") + _reader.ValueAsString(); };
    switch (_reader.Code()) {
    // With a 3 holding "AB" followed by a 2 holding "C" the code becomes "ABC". The text stays
    // unset until its first piece arrives.
    case 2:
    case 3:
        append(field.FieldCode);
        return true;
    case 9:
    case 301:
        append(field.FormatString);
        return true;
    case 6: {
        // The key is copied while its own group is current, and a repeated key is refused before
        // its value is read.
        const std::string key = _reader.ValueAsString();
        if (field.Values.Contains(key))
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added.");
        io::CadValueTemplate value = readCadValue(std::make_shared<document::CadValue>());
        // The value goes into the field before the template is moved into the list, since the move
        // gives up what the local variable holds.
        field.Values.Insert(key, *value.Value);
        fieldTemplate.CadValueTemplates.push_back(std::move(value));
        return true;
    }
    case 7: {
        io::CadValueTemplate value = readCadValue(std::make_shared<document::CadValue>());
        // This is the value of the field itself, without a key; a later 7 replaces it.
        field.Value = *value.Value;
        fieldTemplate.CadValueTemplates.push_back(std::move(value));
        return true;
    }
    case 98:
        return true;
    case 331:
        // References are stored as handles in file order, 331 for objects and 360 for children, in
        // two separate lists.
        fieldTemplate.CadObjectsHandles.push_back(_reader.ValueAsHandle());
        return true;
    case 360:
        fieldTemplate.ChildrenHandles.push_back(_reader.ValueAsHandle());
        return true;
    default:
        return assignFromMap(tmpl, map, "AcDbField");
    }
}

bool DxfObjectsSectionReader::readFieldList(CadTemplate &tmpl, DxfMap &map)
{
    auto &list = static_cast<io::CadFieldListTemplate &>(tmpl);
    const int code = _reader.Code();
    // The marker changes the meaning of the groups behind it, and currentSubclass carries that
    // from one call to the next.
    if (code == 100 && _reader.ValueAsString() == "AcDbIdSet") {
        currentSubclass = "AcDbIdSet";
        return true;
    }
    // A 330 ahead of the AcDbIdSet marker goes to the map, while one behind it is a member of the
    // list. The 90 of this part is dropped, as the list grows by one with each 330.
    if (currentSubclass == "AcDbIdSet") {
        if (code == 90) return true;
        if (code == 330) {
            list.OwnedObjectsHandlers.Add(_reader.ValueAsHandle());
            return true;
        }
    }
    return assignFromMap(tmpl, map, "AcDbFieldList");
}

} // namespace ostrel::dxf
