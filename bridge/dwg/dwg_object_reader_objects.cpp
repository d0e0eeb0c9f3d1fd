/*
 * Turns the non-graphical object records of a DWG file into templates, each a document object
 * filled with plain values plus the handles it refers to. readObjectRecord picks a reader by
 * record name; that reader builds its template, calls readCommonNonEntityData first and then takes
 * the record's own fields in stored order. The stream readers are shared by the whole class and
 * each read moves them on, so a value the model has no place for is still read and dropped.
 * Element counts wider than a byte pass through checkCount before they drive a loop. Fields that
 * depend on the file version sit behind tests such as R2004Plus.
 */
#include "dwg/dwg_object_reader.h"

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/plot_settings.h"
#include "document/raster_objects.h"
#include "io/cad_exception.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/layout_templates.h"
#include "io/templates/object_templates.h"
#include "io/templates/xrecord_template.h"

#include <cmath>
#include <numbers>

namespace ostrel::dwg {

using io::NotificationType;

namespace {

// Assembles a little-endian integer by walking the bytes from last to first, so the last byte ends
// up highest. The bytes 34 12 give 0x12 first, then 0x12 << 8 | 0x34 = 0x1234. An empty buffer
// gives 0, and the callers here pass eight bytes, which exactly fill the result.
uint64_t Little64(const io::Bytes &b)
{
    uint64_t v = 0;
    for (size_t i = b.size(); i-- > 0;)
        v = v << 8 | b[i];
    return v;
}

// Hexadecimal digits with blanks around them.
bool ParseHexHandle(const std::string &text, uint64_t &out)
{
    // The range [a, b) shrinks from both ends until it holds no outer blanks. The casts to
    // unsigned char matter because std::isspace is undefined for negative char values, which bytes
    // above 0x7F can be.
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    // Sixteen hexadecimal digits fill 64 bits, so a longer text is refused rather than shifted out
    // of the top. A text that is empty or all blanks is refused too, which keeps it apart from a
    // valid "0".
    if (a == b || b - a > 16)
        return false;
    uint64_t v = 0;
    for (size_t i = a; i < b; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Each digit moves the earlier ones up by four bits: "1F" gives 1, then 1 << 4 | 15 = 31.
        v = v << 4 | uint64_t(d);
    }
    // The output is written after the last digit has been accepted, so a failed parse leaves the
    // caller's value as it was.
    out = v;
    return true;
}

// The DWG bit of each multiline-style flag, paired with the model's member.
constexpr std::pair<int, document::MLineStyleFlags> kMLineStyleBits[] = {
    {1, document::MLineStyleFlags::DisplayJoints},      {2, document::MLineStyleFlags::FillOn},
    {16, document::MLineStyleFlags::StartSquareCap},    {32, document::MLineStyleFlags::StartRoundCap},
    {64, document::MLineStyleFlags::StartInnerArcsCap}, {256, document::MLineStyleFlags::EndSquareCap},
    {512, document::MLineStyleFlags::EndRoundCap},      {1024, document::MLineStyleFlags::EndInnerArcsCap},
};

} // namespace

// Dispatches on the exact, case-sensitive record name. A null result means that no reader here
// handles the name, so the caller has to test for it before using the template.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readObjectRecord(const std::string &name)
{
    if (name == "DICTIONARY") return readDictionary();
    // Both spellings of the name lead to the same reader.
    if (name == "ACDBDICTIONARYWDFLT" || name == "DICTIONARYWDFLT") return readDictionaryWithDefault();
    if (name == "DICTIONARYVAR") return readDictionaryVar();
    if (name == "XRECORD") return readXRecord();
    if (name == "GROUP") return readGroup();
    if (name == "SCALE") return readScale();
    if (name == "SORTENTSTABLE") return readSortentsTable();
    if (name == "DBCOLOR") return readDbColor();
    if (name == "RASTERVARIABLES") return readRasterVariables();
    if (name == "WIPEOUTVARIABLES") return readWipeoutVariables();
    if (name == "SPATIAL_FILTER") return readSpatialFilter();
    if (name == "DIMASSOC") return readDimensionAssociation();
    if (name == "LAYOUT") return readLayout();
    if (name == "PLOTSETTINGS") return readPlotSettings();
    if (name == "MATERIAL") return readMaterial();
    if (name == "MLINESTYLE") return readMLineStyle();
    if (name == "VISUALSTYLE") return readVisualStyle();
    if (name == "IMAGEDEF") return readImageDefinition();
    if (name == "IMAGEDEF_REACTOR") return readImageDefinitionReactor();
    if (name == "PDFDEFINITION") return readPdfDefinition();
    if (name == "GEODATA") return readGeoData();
    return nullptr;
}

// ---- dictionaries -------------------------------------------------------------------------

void DwgObjectReader::readCommonDictionary(io::CadDictionaryTemplate &tmpl)
{
    // The common data comes before the dictionary's own fields in the record, so it has to be
    // consumed before the entry count can be read.
    readCommonNonEntityData(tmpl);
    auto &dictionary = *tmpl.Typed();
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 8, "dictionary entry");
    // AC1014 records carry one extra byte between the count and the entries. It is dropped, but
    // without this read the entry names would start one byte too early.
    if (_version == document::ACadVersion::AC1014)
        _objectReader->ReadByte();
    if (R2000Plus) {
        dictionary.SetClonningFlags(static_cast<document::DictionaryCloningFlags>(_objectReader->ReadBitShort()));
        dictionary.SetHardOwnerFlag(_objectReader->ReadByte() != 0);
    }
    // Name and handle are both consumed before the entry is judged. Skipping on an empty name
    // before reading the handle would pair each later name with its predecessor's handle. An entry
    // with a null handle or an empty name is left out, so the dictionary may end up with fewer
    // than n entries.
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = _mergedReaders->ReadVariableText();
        const uint64_t h = handleReference();
        if (h == 0 || name.empty())
            continue;
        tmpl.Entries.Add(name, h);
    }
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDictionary()
{
    auto tmpl = NewTemplate<io::CadDictionaryTemplate>();
    readCommonDictionary(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDictionaryWithDefault()
{
    auto tmpl = NewTemplate<io::CadDictionaryWithDefaultTemplate>();
    readCommonDictionary(*tmpl);
    // The default entry's handle follows those of the ordinary entries, so it can be read only
    // after readCommonDictionary has run through its loop.
    tmpl->DefaultEntryHandle = handleReference();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDictionaryVar()
{
    auto variable = std::make_shared<document::DictionaryVariable>();
    auto tmpl = NewTemplate<io::CadTemplateT<document::DictionaryVariable>>(variable);
    readCommonNonEntityData(*tmpl);
    // This byte stands before the value text and is not kept.
    _objectReader->ReadByte();
    variable->SetValue(_mergedReaders->ReadVariableText());
    return tmpl;
}

// ---- xrecords -----------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readXRecord()
{
    using document::GroupCodeValueType;
    auto tmpl = NewTemplate<io::CadXRecordTemplate>();
    auto &record = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);

    const int32_t size = _objectReader->ReadBitLong();
    // Here the count is a length in bytes, not a number of entries. How many entries there are
    // shows only while reading, since each one's size depends on its group code.
    checkCount(size, 8, "xrecord byte");
    auto &r = *_objectReader;
    // The end is fixed before the first entry is read, and the loop runs on position alone. A size
    // of 0 gives a record without entries.
    const int64_t end = r.Position() + size;
    while (r.Position() < end) {
        // Each entry is a two-byte group code followed by its value. TransformValue maps the code
        // to a value type, and that type decides how many bytes the case below must consume for
        // the next code to be found.
        const int16_t code = r.ReadShort();
        switch (document::GroupCodeValue::TransformValue(code)) {
        case GroupCodeValueType::String:
        case GroupCodeValueType::ExtendedDataString:
            record.CreateEntry(code, r.ReadTextUnicode());
            break;
        // A point is three raw doubles, 24 bytes in all, stored under a single group code.
        case GroupCodeValueType::Point3D: {
            math::XYZ p;
            p.X = r.ReadDouble();
            p.Y = r.ReadDouble();
            p.Z = r.ReadDouble();
            record.CreateEntry(code, p);
            break;
        }
        case GroupCodeValueType::Double:
        case GroupCodeValueType::ExtendedDataDouble:
            record.CreateEntry(code, r.ReadDouble());
            break;
        case GroupCodeValueType::Byte:
            record.CreateEntry(code, r.ReadByte());
            break;
        case GroupCodeValueType::Bool:
            record.CreateEntry(code, r.ReadByte() != 0);
            break;
        case GroupCodeValueType::Int16:
        case GroupCodeValueType::ExtendedDataInt16:
            record.CreateEntry(code, r.ReadShort());
            break;
        case GroupCodeValueType::Int32:
        case GroupCodeValueType::ExtendedDataInt32:
            record.CreateEntry(code, int64_t(r.ReadInt()));
            break;
        case GroupCodeValueType::Int64:
            record.CreateEntry(code, Little64(r.ReadBytes(8)));
            break;
        // Handles of this type are stored as hexadecimal text, unlike the eight-byte binary form
        // of ObjectId and ExtendedDataHandle below.
        case GroupCodeValueType::Handle: {
            const std::string text = r.ReadTextUnicode();
            uint64_t h = 0;
            // The text has already been consumed when parsing fails, so the loop can carry on with
            // the next code. The break leaves the switch, not the loop: one unreadable handle
            // costs a single entry and a warning.
            if (!ParseHexHandle(text, h)) {
                _builder.Notify("Failed to parse " + text + " to handle", NotificationType::Warning);
                break;
            }
            // The entry is created with the raw handle number and also registered with the
            // template, so that the template knows which entries hold references.
            tmpl->AddHandleReference(record.CreateEntry(code, h));
            break;
        }
        case GroupCodeValueType::ObjectId:
        case GroupCodeValueType::ExtendedDataHandle:
            tmpl->AddHandleReference(record.CreateEntry(code, Little64(r.ReadBytes(8))));
            break;
        case GroupCodeValueType::Chunk:
        case GroupCodeValueType::ExtendedDataChunk: {
            // The chunk's length is a single byte, so a chunk holds 0 to 255 bytes.
            const uint8_t n = r.ReadByte();
            record.CreateEntry(code, std::vector<uint8_t>(r.ReadBytes(n)));
            break;
        }
        default:
            _builder.Notify("Unidentified GroupCodeValueType " + std::to_string(code) + " for XRecord [" +
                                std::to_string(record.Handle()) + "]",
                            NotificationType::Warning);
            break;
        }
    }
    // The cloning flags come after the entry data, so this read relies on the loop above having
    // stopped at the end of that data.
    if (R2000Plus)
        record.SetCloningFlags(static_cast<document::DictionaryCloningFlags>(_objectReader->ReadBitShort()));
    // The handles to the end of the record are read, queued and dropped.
    const int64_t end2 = _objectInitialPos + int64_t(_size) * 8 - 7;
    // The limit is a position in bits, while _size is multiplied by 8 to turn it into bits; the
    // cast makes that product 64 bits wide. With a start of 100 and a size of 10 the limit is 100
    // + 80 - 7 = 173, and reading stops once the position is 173 or more.
    while (_handlesReader->PositionInBits() < end2)
        handleReference();
    return tmpl;
}

// ---- groups and small objects ---------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readGroup()
{
    auto tmpl = NewTemplate<io::CadGroupTemplate>();
    auto &group = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    group.SetDescription(_mergedReaders->ReadVariableText());
    // This short is read to reach the selectable flag and is not kept.
    _objectReader->ReadBitShort();
    // The flag is stored as a short, and a value above 0 counts as true; 0 and negative values
    // mean not selectable.
    group.SetSelectable(_objectReader->ReadBitShort() > 0);
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 0, "group member");
    // The members keep their stored order, and null handles are added as well, unlike in
    // readCommonDictionary.
    for (int32_t i = 0; i < n; ++i)
        tmpl->Handles.Add(handleReference());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readScale()
{
    auto scale = std::make_shared<document::Scale>();
    auto tmpl = NewTemplate<io::CadTemplateT<document::Scale>>(scale);
    readCommonNonEntityData(*tmpl);
    // A leading short that is skipped; the scale's name follows it.
    _objectReader->ReadBitShort();
    scale->SetName(_mergedReaders->ReadVariableText());
    scale->SetPaperUnits(_objectReader->ReadBitDouble());
    scale->SetDrawingUnits(_objectReader->ReadBitDouble());
    scale->SetIsUnitScale(_objectReader->ReadBit());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readSortentsTable()
{
    auto tmpl = NewTemplate<io::CadSortensTableTemplate>();
    readCommonNonEntityData(*tmpl);
    // The owner's handle is taken before the pairs. Both use the same sequence of handles, so
    // moving this read below the loop would shift the entity handles by one.
    tmpl->BlockOwnerHandle = handleReference();
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 8, "sorter");
    for (int32_t i = 0; i < n; ++i) {
        // The sort handle is read directly from the object data through _objectReader, whereas the
        // entity handle goes through handleReference(). The two calls draw on different sources
        // and cannot be swapped. Each pair keeps the sort handle first and the entity second.
        const uint64_t sort = _objectReader->HandleReference();
        const uint64_t entity = handleReference();
        tmpl->Values.emplace_back(sort, entity);
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDbColor()
{
    auto color = std::make_shared<document::BookColor>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(color);
    readCommonNonEntityData(*tmpl);
    // The index is read for each version because it is stored in each, but it sets the colour just
    // in files before R2004. Later files give the colour as a packed value instead.
    const int16_t index = _objectReader->ReadBitShort();
    if (R2004Plus) {
        const auto packed = static_cast<uint32_t>(_objectReader->ReadBitLong());
        // The packed value holds red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to
        // 7. 0x00FF8040 becomes 255, 128, 64. The casts to uint8_t cut off the higher bits, so the
        // top byte has no effect.
        color->SetColor(document::Color(static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
                                        static_cast<uint8_t>(packed)));
        // The flag byte tells which texts follow: bit 1 for the colour name, bit 2 for the book
        // name. A value of 3 means both, in that order; with 0 neither is stored, and reading one
        // would take text that is not there.
        const uint8_t flags = _objectReader->ReadByte();
        if (flags & 1)
            color->ColorName = _mergedReaders->ReadVariableText();
        if (flags & 2)
            color->BookName = _mergedReaders->ReadVariableText();
    } else {
        color->SetColor(document::Color(index));
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readRasterVariables()
{
    auto variables = std::make_shared<document::RasterVariables>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(variables);
    readCommonNonEntityData(*tmpl);
    variables->SetClassVersion(_objectReader->ReadBitLong());
    variables->SetIsDisplayFrameShown(_objectReader->ReadBitShort() != 0);
    variables->SetDisplayQuality(static_cast<document::ImageDisplayQuality>(_objectReader->ReadBitShort()));
    variables->SetUnits(static_cast<document::ImageUnits>(_objectReader->ReadBitShort()));
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readWipeoutVariables()
{
    auto variables = std::make_shared<document::WipeoutVariables>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(variables);
    readCommonNonEntityData(*tmpl);
    variables->SetDisplayImageFrame(_objectReader->ReadBitShort() != 0);
    return tmpl;
}

math::Matrix4 DwgObjectReader::read4x3Matrix()
{
    // Twelve values replace elements 0 to 11, and elements 12 to 15 keep what the identity matrix
    // has there. Starting from a matrix without the identity's values would leave the last four
    // undefined by the file.
    math::Matrix4 m = math::Matrix4::Identity;
    for (int k = 0; k < 12; ++k)
        m[k] = _objectReader->ReadBitDouble();
    return m;
}

math::Matrix4 DwgObjectReader::readMatrix4()
{
    // The full form stores all sixteen elements, so no starting value is needed. Material maps use
    // this one, while spatial filters use the twelve-value form.
    math::Matrix4 m;
    for (int k = 0; k < 16; ++k)
        m[k] = _objectReader->ReadBitDouble();
    return m;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readSpatialFilter()
{
    auto filter = std::make_shared<document::SpatialFilter>();
    auto tmpl = NewTemplate<io::CadSpatialFilterTemplate>(filter);
    readCommonNonEntityData(*tmpl);
    const int16_t n = _objectReader->ReadBitShort();
    // A boundary point is two raw doubles, which take 128 bits, the figure passed to the check.
    checkCount(n, 128, "boundary point");
    for (int16_t i = 0; i < n; ++i)
        filter->BoundaryPoints().push_back(_objectReader->Read2RawDouble());
    filter->SetNormal(_objectReader->Read3BitDouble());
    filter->SetOrigin(_objectReader->Read3BitDouble());
    filter->SetDisplayBoundary(_objectReader->ReadBitShort() != 0);
    filter->SetClipFrontPlane(_objectReader->ReadBitShort() != 0);
    // A distance is stored only when its clip flag is set. Reading it regardless would consume
    // bits of the next field, so each flag must be set on the filter before it is tested here.
    if (filter->ClipFrontPlane())
        filter->SetFrontDistance(_objectReader->ReadBitDouble());
    filter->SetClipBackPlane(_objectReader->ReadBitShort() != 0);
    if (filter->ClipBackPlane())
        filter->SetBackDistance(_objectReader->ReadBitDouble());
    // The inverse transform is stored before the direct one. Both have the same shape, so
    // exchanging these lines would raise no error but would swap the two matrices.
    filter->SetInverseInsertTransform(read4x3Matrix());
    filter->SetInsertTransform(read4x3Matrix());
    // The template carries its own copy of the front-plane flag, and it records that the insert
    // transform was taken from the file.
    tmpl->HasFrontPlane = filter->ClipFrontPlane();
    tmpl->InsertTransformRead = true;
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimensionAssociation()
{
    auto tmpl = NewTemplate<io::CadDimensionAssociationTemplate>();
    auto &association = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    tmpl->DimensionHandle = handleReference();
    const int32_t flags = _objectReader->ReadBitLong();
    // The low 16 bits become the model's flags, while the full value is kept in a local for the
    // tests on the point references below.
    association.SetAssociativityFlags(static_cast<document::AssociativityFlags>(flags & 0xFFFF));
    association.SetIsTransSpace(_objectReader->ReadBit());
    association.SetRotatedDimensionType(static_cast<document::RotatedDimensionType>(_objectReader->ReadByte()));
    // The slots follow the bit order of the flags, so bit i belongs to slots[i]. With flags of 5,
    // bits 0 and 2 are set: the first and third references are read, and the second and fourth
    // pointers stay as the template created them. A reference whose bit is clear takes up no space
    // in the record.
    std::shared_ptr<io::CadDimensionAssociationTemplate::OsnapPointRefTemplate> *slots[] = {
        &tmpl->FirstPointRef, &tmpl->SecondPointRef, &tmpl->ThirdPointRef, &tmpl->FourthPointRef};
    for (int i = 0; i < 4; ++i)
        if (flags & (1 << i))
            *slots[i] = readOsnapPointRef();
    return tmpl;
}

std::shared_ptr<io::CadDimensionAssociationTemplate::OsnapPointRefTemplate> DwgObjectReader::readOsnapPointRef()
{
    auto ref = NewTemplate<io::CadDimensionAssociationTemplate::OsnapPointRefTemplate>();
    // The text at the head of the reference is not kept, but it must be consumed so that later
    // texts are read from the right place.
    _mergedReaders->ReadVariableText();
    ref->OsnapPointRef.ObjectOsnapType = static_cast<document::ObjectOsnapType>(_objectReader->ReadByte());
    ref->ObjectHandle = handleReference();
    return ref;
}

// ---- layouts and plot settings --------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readPlotSettings()
{
    // The stand-alone record: it creates the settings and lets the overload below fill them. That
    // overload is shared with readLayout, so a change to its field order affects both record
    // kinds.
    auto settings = std::make_shared<document::PlotSettings>();
    auto tmpl = NewTemplate<io::CadPlotSettingsTemplate>(settings);
    readCommonNonEntityData(*tmpl);
    readPlotSettings(*settings);
    return tmpl;
}

void DwgObjectReader::readPlotSettings(document::PlotSettings &settings)
{
    // Fills the settings from the current position, without reading any common data. The caller
    // must already have done that.
    auto &r = *_mergedReaders;
    settings.SetPageName(r.ReadVariableText());
    settings.SetSystemPrinterName(r.ReadVariableText());
    settings.SetFlags(static_cast<document::PlotFlags>(r.ReadBitShort()));
    document::PaperMargin margin;
    // The margins are stored left, bottom, right, top. They share one type, so a changed order
    // would go unnoticed and give wrong margins.
    margin.Left = r.ReadBitDouble();
    margin.Bottom = r.ReadBitDouble();
    margin.Right = r.ReadBitDouble();
    margin.Top = r.ReadBitDouble();
    settings.SetUnprintableMargin(margin);
    settings.SetPaperWidth(r.ReadBitDouble());
    settings.SetPaperHeight(r.ReadBitDouble());
    settings.SetPaperSize(r.ReadVariableText());
    settings.SetPlotOriginX(r.ReadBitDouble());
    settings.SetPlotOriginY(r.ReadBitDouble());
    settings.SetPaperUnits(static_cast<document::PlotPaperUnits>(r.ReadBitShort()));
    settings.SetPaperRotation(static_cast<document::PlotRotation>(r.ReadBitShort()));
    settings.SetPlotType(static_cast<document::PlotType>(r.ReadBitShort()));
    settings.SetWindowLowerLeftX(r.ReadBitDouble());
    settings.SetWindowLowerLeftY(r.ReadBitDouble());
    settings.SetWindowUpperLeftX(r.ReadBitDouble());
    settings.SetWindowUpperLeftY(r.ReadBitDouble());
    // The plot view's name is stored as text here only in the older files that R13_15Only selects;
    // in other versions the next field is the scale's numerator.
    if (R13_15Only)
        settings.SetPlotViewName(r.ReadVariableText());
    settings.SetNumeratorScale(r.ReadBitDouble());
    settings.SetDenominatorScale(r.ReadBitDouble());
    settings.SetStyleSheet(r.ReadVariableText());
    settings.SetScaledFit(static_cast<document::ScaledType>(r.ReadBitShort()));
    settings.SetStandardScale(r.ReadBitDouble());
    settings.SetPaperImageOrigin(r.Read2BitDouble());
    if (R2004Plus) {
        settings.SetShadePlotMode(static_cast<document::ShadePlotMode>(r.ReadBitShort()));
        settings.SetShadePlotResolutionMode(static_cast<document::ShadePlotResolutionMode>(r.ReadBitShort()));
        settings.SetShadePlotDPI(r.ReadBitShort());
        // The handles here and below are not kept in the settings. They still have to be taken,
        // because readLayout goes on to read its own handles from the same sequence and would
        // otherwise receive these.
        handleReference();
    }
    if (R2007Plus)
        handleReference();
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readLayout()
{
    auto tmpl = NewTemplate<io::CadLayoutTemplate>();
    auto &layout = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    // A layout is passed as plot settings: its record starts with the complete settings block, and
    // the layout's own fields follow it.
    readPlotSettings(layout);
    auto &r = *_mergedReaders;
    layout.SetName(r.ReadVariableText());
    layout.SetTabOrder(r.ReadBitLong());
    layout.SetLayoutFlags(static_cast<document::LayoutFlags>(r.ReadBitShort()));
    layout.SetOrigin(r.Read3BitDouble());
    layout.SetMinLimits(r.Read2RawDouble());
    layout.SetMaxLimits(r.Read2RawDouble());
    layout.SetInsertionBasePoint(r.Read3BitDouble());
    layout.SetXAxis(r.Read3BitDouble());
    layout.SetYAxis(r.Read3BitDouble());
    layout.SetElevation(r.ReadBitDouble());
    layout.SetUcsOrthographicType(static_cast<document::OrthographicType>(r.ReadBitShort()));
    layout.SetMinExtents(r.Read3BitDouble());
    layout.SetMaxExtents(r.Read3BitDouble());
    // Files before R2004 store no viewport count, so the number stays 0 and the loop at the end
    // does not run.
    int32_t viewports = 0;
    if (R2004Plus) {
        viewports = r.ReadBitLong();
        checkCount(viewports, 0, "viewport");
    }
    // These four handles have fixed places ahead of the viewport list. Null handles are stored as
    // they are.
    tmpl->PaperSpaceBlockHandle = handleReference();
    tmpl->ActiveViewportHandle = handleReference();
    tmpl->BaseUcsHandle = handleReference();
    tmpl->NamesUcsHandle = handleReference();
    for (int32_t i = 0; i < viewports; ++i) {
        // The position is tested before each handle, so a count larger than the record can hold
        // ends in an exception at the record's end. The loop does not go on reading handles that
        // belong to other data, and the partly filled layout is not returned.
        if (_handlesReader->PositionInBits() >= _recordEndBits)
            throw CadException(ErrorKind::FormatError, "The layout's viewport list passes the record's end.");
        tmpl->ViewportHandles.Add(handleReference());
    }
    return tmpl;
}

// ---- style and definition objects -----------------------------------------------------------

document::Color DwgObjectReader::readMaterialColor(document::ColorMethod &method, double &factor)
{
    // The method and factor are stored for each colour, but a packed colour follows only for
    // Override. In other cases the returned colour is a default-made placeholder, which is why
    // readMaterial checks the method before it sets a colour. Both output parameters are written
    // on each path.
    method = static_cast<document::ColorMethod>(_objectReader->ReadByte());
    factor = _objectReader->ReadBitDouble();
    if (method != document::ColorMethod::Override)
        return document::Color();
    const auto packed = static_cast<uint32_t>(_objectReader->ReadBitLong());
    return document::Color(static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
                           static_cast<uint8_t>(packed));
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMaterial()
{
    using namespace document;
    auto material = std::make_shared<Material>();
    auto tmpl = NewTemplate<io::CadMaterialTemplate>(material);
    readCommonNonEntityData(*tmpl);
    auto &m = *material;
    m.SetName(_mergedReaders->ReadVariableText());
    m.SetDescription(_mergedReaders->ReadVariableText());

    // These locals are reused for the ambient, diffuse and specular colours. Each call to
    // readMaterialColor overwrites the method and factor, so they must be copied into the material
    // before the next call.
    ColorMethod method;
    double factor;
    Color color = readMaterialColor(method, factor);
    m.SetAmbientColorMethod(method);
    m.SetAmbientColorFactor(factor);
    if (method == ColorMethod::Override) m.SetAmbientColor(color);
    color = readMaterialColor(method, factor);
    m.SetDiffuseColorMethod(method);
    m.SetDiffuseColorFactor(factor);
    if (method == ColorMethod::Override) m.SetDiffuseColor(color);

// Reads one map and copies it to the setters whose names contain the prefix; with Diffuse, the
// first becomes SetDiffuseMapBlendFactor. The braces give each use its own local map. The file
// name is set only for an image file, since readMaterialMap reads one in that case alone.
#define OSTREL_READ_MAP(Prefix)                                                                    \
    {                                                                                              \
        MaterialMap map = readMaterialMap();                                                       \
        m.Set##Prefix##MapBlendFactor(map.BlendFactor);                                            \
        m.Set##Prefix##ProjectionMethod(map.Projection);                                           \
        m.Set##Prefix##TilingMethod(map.Tiling);                                                   \
        m.Set##Prefix##AutoTransform(map.AutoTransform);                                           \
        m.Set##Prefix##Matrix(map.Matrix);                                                         \
        m.Set##Prefix##MapSource(map.Source);                                                      \
        if (map.Source == MapSource::UseImageFile) m.Set##Prefix##MapFileName(map.FileName);       \
    }
    // Maps, colours and single factors alternate in the record, so the sequence from here to the
    // refraction map is the storage order and cannot be grouped by kind.
    OSTREL_READ_MAP(Diffuse)
    color = readMaterialColor(method, factor);
    m.SetSpecularColorMethod(method);
    m.SetSpecularColorFactor(factor);
    if (method == ColorMethod::Override) m.SetSpecularColor(color);
    OSTREL_READ_MAP(Specular)
    m.SetSpecularGlossFactor(_objectReader->ReadBitDouble());
    OSTREL_READ_MAP(Reflection)
    m.SetOpacity(_objectReader->ReadBitDouble());
    OSTREL_READ_MAP(Opacity)
    OSTREL_READ_MAP(Bump)
    m.SetRefractionIndex(_objectReader->ReadBitDouble());
    OSTREL_READ_MAP(Refraction)
#undef OSTREL_READ_MAP
    if (R2007Plus) {
        // These six values are read for R2007 and later; in older files the material keeps its
        // initial ones.
        m.SetTranslucence(_objectReader->ReadBitDouble());
        m.SetSelfIllumination(_objectReader->ReadBitDouble());
        m.SetReflectivity(_objectReader->ReadBitDouble());
        m.SetIlluminationModel(static_cast<MaterialIlluminationModel>(_objectReader->ReadBitLong()));
        m.SetChannelFlags(static_cast<MaterialChannelFlags>(_objectReader->ReadBitLong()));
        m.SetMode(static_cast<MaterialMode>(_objectReader->ReadBitLong()));
    }
    return tmpl;
}

DwgObjectReader::MaterialMap DwgObjectReader::readMaterialMap()
{
    MaterialMap map;
    map.BlendFactor = _objectReader->ReadBitDouble();
    map.Projection = static_cast<document::ProjectionMethod>(_objectReader->ReadByte());
    map.Tiling = static_cast<document::TilingMethod>(_objectReader->ReadByte());
    map.AutoTransform = static_cast<document::AutoTransformMethodFlags>(_objectReader->ReadByte());
    map.Matrix = readMatrix4();
    // The source decides what follows the matrix. An image file adds a name. A procedural map
    // raises an exception, since its data is not parsed and the position of the following fields
    // would be unknown; this ends the reading of the whole material. Other sources add nothing
    // here.
    const uint8_t source = _objectReader->ReadByte();
    map.Source = static_cast<document::MapSource>(source);
    if (map.Source == document::MapSource::UseImageFile)
        map.FileName = _mergedReaders->ReadVariableText();
    else if (map.Source == document::MapSource::Procedural)
        throw CadException(ErrorKind::NotImplemented, "Procedural material maps are not implemented.");
    return map;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMLineStyle()
{
    auto tmpl = NewTemplate<io::CadMLineStyleTemplate>();
    auto &style = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    style.SetName(_mergedReaders->ReadVariableText());
    style.SetDescription(_mergedReaders->ReadVariableText());
    // The file's bits are translated one by one through kMLineStyleBits instead of being cast. A
    // value of 18 is 2 + 16 and gives FillOn and StartSquareCap; a bit that the table does not
    // list, such as 4, is dropped.
    const int16_t bits = _objectReader->ReadBitShort();
    int32_t flags = 0;
    for (const auto &[bit, member] : kMLineStyleBits)
        if (bits & bit)
            flags |= static_cast<int32_t>(member);
    style.SetFlags(static_cast<document::MLineStyleFlags>(flags));
    style.SetFillColor(_mergedReaders->ReadCmColor());
    style.SetStartAngle(_objectReader->ReadBitDouble());
    style.SetEndAngle(_objectReader->ReadBitDouble());
    // The element count is one byte, so there are at most 255 elements and the uint8_t loop index
    // cannot wrap before reaching n.
    const uint8_t n = _objectReader->ReadByte();
    for (uint8_t i = 0; i < n; ++i) {
        auto element = std::make_shared<document::MLineStyle::Element>();
        element->SetOffset(_objectReader->ReadBitDouble());
        element->SetColor(_mergedReaders->ReadCmColor());
        io::CadMLineStyleTemplate::ElementTemplate et(element);
        // From R2018 on an element names its line type by handle; earlier files store an index.
        // The template keeps the two in separate members, so later code can tell which one was
        // read.
        if (R2018Plus)
            et.LineTypeHandle = handleReference();
        else
            et.LinetypeIndex = _objectReader->ReadBitShort();
        // The style and the element template share the same element object, so a line type
        // assigned through the template shows up in the style.
        style.AddElement(element);
        tmpl->ElementTemplates.push_back(std::move(et));
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readVisualStyle()
{
    auto style = std::make_shared<document::VisualStyle>();
    auto tmpl = NewTemplate<io::CadTemplateT<document::VisualStyle>>(style);
    readCommonNonEntityData(*tmpl);
    style->SetName(_mergedReaders->ReadVariableText());
    style->SetType(_objectReader->ReadBitLong());
    // The last three values are consumed but not kept in the style.
    _objectReader->ReadBitShort();
    _objectReader->ReadBit();
    _objectReader->ReadBitLong();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readImageDefinition()
{
    auto definition = std::make_shared<document::ImageDefinition>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(definition);
    readCommonNonEntityData(*tmpl);
    definition->SetClassVersion(_objectReader->ReadBitLong());
    // The sizes are raw doubles, not bit-coded ones like most numbers in this file's records, so
    // Read2RawDouble cannot be exchanged for the bit-double form.
    definition->SetSize(_objectReader->Read2RawDouble());
    definition->SetFileName(_mergedReaders->ReadVariableText());
    definition->SetIsLoaded(_objectReader->ReadBit());
    definition->SetUnits(static_cast<document::ResolutionUnit>(_objectReader->ReadByte()));
    definition->SetDefaultSize(_objectReader->Read2RawDouble());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readImageDefinitionReactor()
{
    auto reactor = std::make_shared<document::ImageDefinitionReactor>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(reactor);
    readCommonNonEntityData(*tmpl);
    reactor->SetClassVersion(_objectReader->ReadBitLong());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readPdfDefinition()
{
    auto definition = std::make_shared<document::PdfUnderlayDefinition>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(definition);
    readCommonNonEntityData(*tmpl);
    // File and page are both texts, the page included, and the file comes first.
    definition->SetFile(_mergedReaders->ReadVariableText());
    definition->SetPage(_mergedReaders->ReadVariableText());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readGeoData()
{
    using namespace document;
    auto tmpl = NewTemplate<io::CadGeoDataTemplate>();
    auto &geo = *tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    auto &r = *_mergedReaders;
    // The version is stored on the object first because the switch below uses it to choose the
    // layout of the fields that follow.
    geo.SetVersion(static_cast<GeoDataVersion>(r.ReadBitLong()));
    tmpl->HostBlockHandle = handleReference();
    geo.SetCoordinatesType(static_cast<DesignCoordinatesType>(r.ReadBitShort()));
    // Units are stored as 32-bit values but narrowed to 16 bits before the cast to the
    // enumeration, so 65537 would come out as 1.
    const auto units = [](int32_t v) { return static_cast<UnitsType>(static_cast<int16_t>(v)); };
    switch (geo.Version()) {
    case GeoDataVersion::R2009: {
        // In this layout the reference point precedes the design point; the R2010 and R2013 layout
        // has them the other way round. Both are three bit-coded doubles, so a mix-up would not
        // show as a read error.
        geo.SetReferencePoint(r.Read3BitDouble());
        const UnitsType u = units(r.ReadBitLong());
        // One stored unit serves both directions here, as does the one scale further down. Later
        // versions store a horizontal and a vertical value separately.
        geo.SetHorizontalUnits(u);
        geo.SetVerticalUnits(u);
        geo.SetDesignPoint(r.Read3BitDouble());
        // This point, the one after the north angle and the two texts at the end of the case are
        // read only to reach the fields behind them.
        r.Read3BitDouble();
        geo.SetUpDirection(r.Read3BitDouble());
        // The stored angle is measured from the Y axis towards X, while cosine and sine expect it
        // from the X axis. A stored 0 becomes pi/2 and gives the direction (0, 1); a stored pi/2
        // becomes 0 and gives (1, 0).
        const double angle = std::numbers::pi / 2 - r.ReadBitDouble();
        geo.SetNorthDirection(math::XY{std::cos(angle), std::sin(angle)});
        r.Read3BitDouble();
        geo.SetCoordinateSystemDefinition(r.ReadVariableText());
        geo.SetGeoRssTag(r.ReadVariableText());
        const double scale = r.ReadBitDouble();
        geo.SetHorizontalUnitScale(scale);
        geo.SetVerticalUnitScale(scale);
        r.ReadVariableText();
        r.ReadVariableText();
        break;
    }
    case GeoDataVersion::R2010:
    case GeoDataVersion::R2013:
        geo.SetDesignPoint(r.Read3BitDouble());
        geo.SetReferencePoint(r.Read3BitDouble());
        geo.SetHorizontalUnitScale(r.ReadBitDouble());
        geo.SetHorizontalUnits(units(r.ReadBitLong()));
        geo.SetVerticalUnitScale(r.ReadBitDouble());
        geo.SetVerticalUnits(units(r.ReadBitLong()));
        geo.SetUpDirection(r.Read3BitDouble());
        // The north direction is stored directly as a vector here, so no angle has to be
        // converted.
        geo.SetNorthDirection(r.Read2RawDouble());
        geo.SetScaleEstimationMethod(static_cast<ScaleEstimationType>(r.ReadBitLong()));
        geo.SetUserSpecifiedScaleFactor(r.ReadBitDouble());
        geo.SetEnableSeaLevelCorrection(r.ReadBit());
        geo.SetSeaLevelElevation(r.ReadBitDouble());
        geo.SetCoordinateProjectionRadius(r.ReadBitDouble());
        geo.SetCoordinateSystemDefinition(r.ReadVariableText());
        geo.SetGeoRssTag(r.ReadVariableText());
        break;
    default:
        break;
    }
    // The observation tags and the mesh are shared by the layouts above, so each case must stop
    // exactly where these begin.
    geo.SetObservationFromTag(r.ReadVariableText());
    geo.SetObservationToTag(r.ReadVariableText());
    geo.SetObservationCoverageTag(r.ReadVariableText());
    const int32_t points = r.ReadBitLong();
    // A mesh point is four raw doubles, two for the source and two for the destination, which
    // makes the 256 bits given to the check.
    checkCount(points, 256, "mesh point");
    for (int32_t i = 0; i < points; ++i) {
        GeoData::GeoMeshPoint p;
        p.Source = r.Read2RawDouble();
        p.Destination = r.Read2RawDouble();
        geo.Points().push_back(p);
    }
    const int32_t faces = r.ReadBitLong();
    checkCount(faces, 6, "mesh face");
    for (int32_t i = 0; i < faces; ++i) {
        GeoData::GeoMeshFace f;
        f.Index1 = r.ReadBitLong();
        f.Index2 = r.ReadBitLong();
        f.Index3 = r.ReadBitLong();
        geo.Faces().push_back(f);
    }
    return tmpl;
}

} // namespace ostrel::dwg
