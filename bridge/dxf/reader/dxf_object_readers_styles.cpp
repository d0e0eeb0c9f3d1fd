// Routines of the style objects: multiline styles, multileader styles and materials.
#include "document/color.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/object_templates.h"
#include "math/matrix.h"

namespace ostrel::dxf {

using document::DxfMap;
using io::CadTemplate;

// Takes one group per call. Code 49 opens an element, and the 62 and 6 behind it apply to the last
// one opened, so 49, 62, 6, 49, 62 describe two elements, the second without a line type name.
bool DxfObjectsSectionReader::readMLineStyle(CadTemplate &tmpl, DxfMap &map)
{
    auto &style = static_cast<io::CadMLineStyleTemplate &>(tmpl);
    switch (_reader.Code()) {
    case 49: {
        // The template and the style share this element, so a colour set later through the
        // template also shows in the style.
        auto element = std::make_shared<document::MLineStyle::Element>();
        element->SetOffset(_reader.ValueAsDouble());
        style.ElementTemplates.emplace_back(element);
        style.Typed()->AddElement(element);
        return true;
    }
    case 62:
        // Before the first element it is the fill colour, through the map.
        if (style.ElementTemplates.empty()) break;
        style.ElementTemplates.back().Element->SetColor(document::Color(_reader.ValueAsShort()));
        return true;
    case 6:
        // A line type name with no element to receive it is taken and dropped.
        if (!style.ElementTemplates.empty()) style.ElementTemplates.back().LineTypeName = _reader.ValueAsString();
        return true;
    default:
        break;
    }
    return assignFromMap(tmpl, map, "AcDbMlineStyle");
}

bool DxfObjectsSectionReader::readMLeaderStyle(CadTemplate &tmpl, DxfMap &map)
{
    // The references are kept as handles and resolved when the style is built.
    auto &style = static_cast<io::CadMLeaderStyleTemplate &>(tmpl);
    switch (_reader.Code()) {
    case 179:
        return true;
    case 340:
        style.LeaderLineTypeHandle = _reader.ValueAsHandle();
        return true;
    case 341:
        style.ArrowheadHandle = _reader.ValueAsHandle();
        return true;
    case 342:
        style.MTextStyleHandle = _reader.ValueAsHandle();
        return true;
    case 343:
        style.BlockContentHandle = _reader.ValueAsHandle();
        return true;
    // Colours in the packed form, which the map does not take.
    case 91:
    case 93:
    case 94: {
        auto &object = static_cast<document::MultiLeaderStyle &>(*tmpl.CadObject);
        // One conversion serves the three codes; the code is then asked again to choose the
        // setter, and the last branch can only be 94.
        const document::Color color = document::Color::FromPackedColor(_reader.ValueAsInt());
        if (_reader.Code() == 91) object.SetLineColor(color);
        else if (_reader.Code() == 93) object.SetTextColor(color);
        else object.SetBlockContentColor(color);
        return true;
    }
    default:
        return assignFromMap(tmpl, map, "AcDbMLeaderStyle");
    }
}

// Entered with the first value current, it advances count - 1 times and leaves the last value
// current. For 12 values that is eleven advances. The count must not exceed 16, the size of the
// array.
math::Matrix4 DxfObjectsSectionReader::readMatrixValues(int count)
{
    double values[16] = {};
    for (int i = 0; i < count; ++i) {
        if (i > 0) _reader.ReadNext();
        values[i] = _reader.ValueAsDouble();
    }
    // A short matrix has its tail completed: with 12 values, positions 12 to 14 stay 0 and
    // position 15 becomes 1.
    if (count < 16) values[15] = 1;
    return math::Matrix4::FromArray(values, 16);
}

bool DxfObjectsSectionReader::readMaterial(CadTemplate &tmpl, DxfMap &map)
{
    auto &material = static_cast<document::Material &>(*tmpl.CadObject);
    // A matrix may directly follow another; after the last one the group that follows it is
    // handled here too.
    for (;;) {
        // Holds the setter chosen by the code, so that reading the sixteen values and moving on is
        // written once for the six matrices.
        void (document::Material::*set)(math::Matrix4) = nullptr;
        switch (_reader.Code()) {
        case 43: set = &document::Material::SetDiffuseMatrix; break;
        case 47: set = &document::Material::SetSpecularMatrix; break;
        case 49: set = &document::Material::SetReflectionMatrix; break;
        case 142: set = &document::Material::SetOpacityMatrix; break;
        case 144: set = &document::Material::SetBumpMatrix; break;
        case 147: set = &document::Material::SetRefractionMatrix; break;
        // The way out for a group that is not a matrix, whether it came first or behind matrices
        // read in this same call. Two matrices followed by a name are thus handled in one call,
        // with the name current at the end.
        default: return assignFromMap(tmpl, map, "AcDbMaterial");
        }
        (material.*set)(readMatrixValues(16));
        _reader.ReadNext();
        // The end of the record must stay current and must not be offered to the map.
        if (_reader.Code() == 0) return true;
    }
}

} // namespace ostrel::dxf
