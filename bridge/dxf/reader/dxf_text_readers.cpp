#include <cmath>
#include <string>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/attribute.h"
#include "entities/mtext.h"
#include "io/templates/cad_text_templates.h"

namespace ostrel::dxf {

std::shared_ptr<io::CadEntityTemplate> NewTextTemplate()
{
    return std::make_shared<io::CadTextEntityTemplate>(std::make_shared<entities::TextEntity>());
}
std::shared_ptr<io::CadEntityTemplate> NewMTextTemplate()
{
    return std::make_shared<io::CadTextEntityTemplate>(std::make_shared<entities::MText>());
}
std::shared_ptr<io::CadEntityTemplate> NewAttributeTemplate()
{
    return std::make_shared<io::CadAttributeTemplate>(std::make_shared<entities::AttributeEntity>());
}
std::shared_ptr<io::CadEntityTemplate> NewAttributeDefinitionTemplate()
{
    return std::make_shared<io::CadAttributeTemplate>(std::make_shared<entities::AttributeDefinition>());
}

bool ReadTextEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                    std::string_view subclass)
{
    auto &reader = base.Reader();
    // By the object's type (no class derives from MText): a cast across the hierarchy costs
    // several hundred instructions on every group.
    auto *mtext = tmpl.CadObject->GetObjectType() == document::ObjectType::MTEXT
                      ? static_cast<entities::MText *>(tmpl.CadObject.get())
                      : nullptr;
    const int code = reader.Code();
    if (code == 7) {
        static_cast<io::CadTextEntityTemplate &>(tmpl).StyleName = reader.ValueAsString();
        return true;
    }
    if (mtext) {
        switch (code) {
        case 1:
        case 3:
            // Long texts come in chunks, each appended in file order.
            mtext->AppendValue(reader.ValueAsString());
            return true;
        case 50: {
            double angle = reader.ValueAsAngle();
            mtext->SetAlignmentPoint({std::cos(angle), std::sin(angle), 0});
            return true;
        }
        case 101:
            ReadColumnData(base, *mtext);
            base.lockPointer = true;
            return true;
        default: break;
        }
    }
    // A multiline text's map holds one of them (430, its fill colour).
    if (!mtext && IsCommonEntityCode(code)) return false;
    if (!subclass.empty()) return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, subclass));
    return base.tryAssignCurrentValue(*tmpl.CadObject, base.ownClassMap(*tmpl.CadObject, map));
}

void ReadColumnData(DxfSectionReaderBase &base, entities::MText &mtext)
{
    auto &reader = base.Reader();
    auto data = mtext.ColumnData();
    if (!data) {
        data = std::make_shared<entities::TextColumnData>();
        mtext.SetColumnData(data);
    }
    reader.ReadNext();
    // The column block ends at the next record or at the record's extended data.
    while (reader.Code() != 0 && reader.Code() != 1001) {
        switch (reader.Code()) {
        case 10:
        case 11:
        case 20:
        case 21:
        case 30:
        case 31:
        case 40:
        case 41:
        case 42:
        case 43:
        case 70: break;
        case 44: data->Width = reader.ValueAsDouble(); break;
        case 45: data->Gutter = reader.ValueAsDouble(); break;
        case 46: data->Heights.push_back(reader.ValueAsDouble()); break;
        case 71: data->SetColumnType(static_cast<entities::ColumnType>(reader.ValueAsShort())); break;
        case 72: data->ColumnCount = reader.ValueAsInt(); break;
        case 73: data->AutoHeight = reader.ValueAsBool(); break;
        case 74: data->FlowReversed = reader.ValueAsBool(); break;
        default:
            base.notify("[MText.ColumnData] unkown dxf code " + std::to_string(reader.Code()) + ".",
                        io::NotificationType::None);
            break;
        }
        reader.ReadNext();
    }
}

namespace {

// The groups after an attribute's 101 marker up to its extended data or the next record: those of
// the multiline text go to it, the attribute's own that the text has no property for stay the
// attribute's, and the common entity codes are the text's. Left on the first group not read.
void readEmbeddedMText(DxfSectionReaderBase &base, io::CadEntityTemplate &attribute, document::DxfMap &attributeMap,
                       io::CadEntityTemplate &inner)
{
    auto &reader = base.Reader();
    document::DxfMap map = document::DxfMap::Create(entities::MText::DxfDescriptor());
    const document::DxfClassMap &own = RequireSubClass(attributeMap, attribute.CadObject->SubclassMarker());
    reader.ReadNext();
    while (reader.Code() != 0 && reader.Code() != 1001) {
        bool handled = ReadTextEntity(base, inner, map, {});
        if (!handled && !base.lockPointer) handled = base.tryAssignCurrentValue(*attribute.CadObject, own);
        if (!handled) {
            bool isExtendedData = false;
            base.readCommonEntityCodes(inner, isExtendedData, map);
            if (isExtendedData) continue;
        }
        if (base.lockPointer) {
            base.lockPointer = false;
            continue;
        }
        reader.ReadNext();
    }
}

} // namespace

bool ReadAttributeDefinition(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                             std::string_view)
{
    auto &reader = base.Reader();
    switch (reader.Code()) {
    case 44:
    case 46: return true;
    case 101: {
        auto &attribute = static_cast<entities::AttributeBase &>(*tmpl.CadObject);
        auto mtext = std::make_shared<entities::MText>();
        attribute.SetMText(mtext);
        auto inner = std::make_shared<io::CadTextEntityTemplate>(mtext);
        static_cast<io::CadAttributeTemplate &>(tmpl).MTextTemplate = inner;
        readEmbeddedMText(base, tmpl, map, *inner);
        base.lockPointer = true;
        return true;
    }
    case 72: {
        // Some writers repeat a 72 of their own under the attribute's marker: the text part's
        // alignment, when it gave one, stands.
        auto &attribute = static_cast<io::CadAttributeTemplate &>(tmpl);
        if (base.currentSubclass == tmpl.CadObject->SubclassMarker()) {
            if (attribute.TextGaveHorizontalAlignment) return true;
        } else {
            attribute.TextGaveHorizontalAlignment = true;
        }
        return ReadTextEntity(base, tmpl, map, "AcDbText");
    }
    default:
        if (base.tryAssignCurrentValue(*tmpl.CadObject, base.ownClassMap(*tmpl.CadObject, map))) return true;
        return ReadTextEntity(base, tmpl, map, "AcDbText");
    }
}

} // namespace ostrel::dxf
