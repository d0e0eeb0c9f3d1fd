/*
 * Writes the type-specific bodies of non-graphical object records to the shared _writer. Control
 * enters at writeObjectRecord, which turns away types without a writer, writes the common data,
 * picks the body writer by dynamic_cast and then registers the object. The bodies are plain field
 * sequences whose order and version tests make up the file format, so a field cannot be moved or
 * dropped on its own. Dictionaries, groups, sort tables and layouts filter their references with
 * isWritten before writing a count, so count and handles agree. Dictionaries also drive the
 * traversal by queueing their entries.
 */
#include "dwg/dwg_object_writer.h"

#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_utils.h"
#include "document/cad_dictionary.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/plot_settings.h"
#include "document/raster_objects.h"
#include "entities/viewport.h"
#include "io/cad_exception.h"
#include "io/strings.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <typeinfo>

namespace ostrel::dwg {

using document::DwgReferenceType;
using io::NotificationType;

namespace {

// Appends the value's bytes as they lie in memory. The width comes from the argument's type, so
// callers cast to choose it: on a little-endian host int16_t 90 adds 5A 00, while int32_t 90 adds
// 5A 00 00 00.
template <class T>
void PutLittle(io::Bytes &out, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

// The DWG bit of each multiline-style flag, paired with the model's member.
constexpr std::pair<int, document::MLineStyleFlags> kMLineStyleBits[] = {
    {1, document::MLineStyleFlags::DisplayJoints},      {2, document::MLineStyleFlags::FillOn},
    {16, document::MLineStyleFlags::StartSquareCap},    {32, document::MLineStyleFlags::StartRoundCap},
    {64, document::MLineStyleFlags::StartInnerArcsCap}, {256, document::MLineStyleFlags::EndSquareCap},
    {512, document::MLineStyleFlags::EndRoundCap},      {1024, document::MLineStyleFlags::EndInnerArcsCap},
};

// A number of the value, converted to the kind's width; false for a value that is no number.
bool NumberOf(const document::DxfValue &value, double &out)
{
    // The branch is picked at compile time for the alternative the variant holds, so strings and
    // points never reach the cast. A bool counts as arithmetic, so true gives 1.0. When the result
    // is false, out keeps the caller's value.
    return std::visit(
        [&](const auto &v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<V>) {
                out = static_cast<double>(v);
                return true;
            } else {
                return false;
            }
        },
        value.Value);
}

// Gives the value as an integer. Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2,
// and a bool gives 0 or 1. Other kinds return false and leave out untouched; writeXRecord ignores
// the result and relies on that to write its initial 0.
bool IntegerOf(const document::DxfValue &value, int64_t &out)
{
    return std::visit(
        [&](const auto &v) -> bool {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_integral_v<V>) {
                out = static_cast<int64_t>(v);
                return true;
            } else if constexpr (std::is_floating_point_v<V>) {
                out = static_cast<int64_t>(v);
                return true;
            } else {
                return false;
            }
        },
        value.Value);
}

// Upper-case hexadecimal without prefix or leading zeros. Digits are taken from the low end and
// put in front: 47 yields F, then 2, so the text is 2F. The do-while runs once even for 0, which
// gives "0" and not an empty string.
std::string UpperHex(uint64_t v)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[v & 15]);
        v >>= 4;
    } while (v);
    return out;
}

// The packed colour of DBCOLOR and material colours: 0xC2, red, green, blue.
int32_t PackedColor(const document::Color &color)
{
    // The value is assembled unsigned and cast at the end, because the 0xC2 top byte sets the sign
    // bit. Red 255, green 128, blue 0 gives 0xC2FF8000, a negative int32_t.
    const std::array<uint8_t, 3> rgb = color.GetRgb();
    return static_cast<int32_t>(0xC2000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]));
}

} // namespace

// Tells whether writeObjectRecord has a body writer for the object's class. Derived classes pass
// through their base: a Layout is accepted as PlotSettings and a CadDictionaryWithDefault as
// CadDictionary. A type added here also needs a branch in the dispatch chain, or its record would
// be registered with common data only.
bool DwgObjectWriter::hasObjectRecordWriter(const document::CadObject &o)
{
    using namespace document;
    return dynamic_cast<const CadDictionary *>(&o) || dynamic_cast<const DictionaryVariable *>(&o) ||
           dynamic_cast<const XRecord *>(&o) || dynamic_cast<const Group *>(&o) || dynamic_cast<const Scale *>(&o) ||
           dynamic_cast<const SortEntitiesTable *>(&o) || dynamic_cast<const BookColor *>(&o) ||
           dynamic_cast<const RasterVariables *>(&o) || dynamic_cast<const WipeoutVariables *>(&o) ||
           dynamic_cast<const SpatialFilter *>(&o) || dynamic_cast<const PlotSettings *>(&o) ||
           dynamic_cast<const Material *>(&o) || dynamic_cast<const MLineStyle *>(&o) ||
           dynamic_cast<const ImageDefinition *>(&o) || dynamic_cast<const ImageDefinitionReactor *>(&o) ||
           dynamic_cast<const PdfUnderlayDefinition *>(&o) || dynamic_cast<const GeoData *>(&o);
}

// Writes one complete object record. False means only that the class has no writer here. True
// means the class is handled, even when the common data step declined the object and no body was
// written.
bool DwgObjectWriter::writeObjectRecord(document::CadObject &object)
{
    using namespace document;
    if (!byClass<&hasObjectRecordWriter>(object))
        return false;
    // When this returns false the body and the registration must both be skipped, since there is
    // no record to complete.
    if (!writeCommonNonEntityData(object))
        return true;
    // Derived classes have to be tested before their bases, because dynamic_cast to a base also
    // succeeds. With CadDictionary first, the default entry would be lost; with PlotSettings
    // before Layout, the layout fields would be.
    if (auto *x = dynamic_cast<CadDictionaryWithDefault *>(&object)) writeCadDictionaryWithDefault(*x);
    else if (auto *x = dynamic_cast<CadDictionary *>(&object)) writeDictionary(*x);
    else if (auto *x = dynamic_cast<DictionaryVariable *>(&object)) writeDictionaryVariable(*x);
    else if (auto *x = dynamic_cast<XRecord *>(&object)) writeXRecord(*x);
    else if (auto *x = dynamic_cast<Group *>(&object)) writeGroup(*x);
    else if (auto *x = dynamic_cast<Scale *>(&object)) writeScale(*x);
    else if (auto *x = dynamic_cast<SortEntitiesTable *>(&object)) writeSortEntitiesTable(*x);
    else if (auto *x = dynamic_cast<BookColor *>(&object)) writeBookColor(*x);
    else if (auto *x = dynamic_cast<RasterVariables *>(&object)) writeRasterVariables(*x);
    else if (auto *x = dynamic_cast<WipeoutVariables *>(&object)) writeWipeoutVariables(*x);
    else if (auto *x = dynamic_cast<SpatialFilter *>(&object)) writeSpatialFilter(*x);
    else if (auto *x = dynamic_cast<Layout *>(&object)) writeLayout(*x);
    else if (auto *x = dynamic_cast<PlotSettings *>(&object)) writePlotSettings(*x);
    else if (auto *x = dynamic_cast<Material *>(&object)) writeMaterial(*x);
    else if (auto *x = dynamic_cast<MLineStyle *>(&object)) writeMLineStyle(*x);
    else if (auto *x = dynamic_cast<ImageDefinition *>(&object)) writeImageDefinition(*x);
    else if (auto *x = dynamic_cast<ImageDefinitionReactor *>(&object)) writeImageDefinitionReactor(*x);
    else if (auto *x = dynamic_cast<PdfUnderlayDefinition *>(&object)) writePdfDefinition(*x);
    else if (auto *x = dynamic_cast<GeoData *>(&object)) writeGeoData(*x);
    // Registration comes after the body, once the fields and handles of the record have been given
    // to the writer.
    registerObject(object);
    return true;
}

// ---- dictionaries -------------------------------------------------------------------------

void DwgObjectWriter::writeDictionary(document::CadDictionary &dictionary)
{
    // The entries that get a record, with their names. They are collected first because the count
    // precedes the pairs and has to equal the number of pairs written.
    std::vector<std::pair<std::string, std::shared_ptr<document::NonGraphicalObject>>> kept;
    const std::vector<std::string> names = dictionary.EntryNames();
    const auto entries = dictionary.Entries();
    // Names and entries are separate lists matched by position. Testing both sizes keeps the index
    // valid should they differ in length.
    for (size_t i = 0; i < entries.size() && i < names.size(); ++i) {
        if (!entries[i])
            continue;
        // Every entry goes to the queue, so one that is not written is reported there once.
        enqueueValidObject(entries[i]);
        // An entry without a record is left out together with its name, so the dictionary holds no
        // handle that leads nowhere.
        if (isWritten(*entries[i]))
            kept.emplace_back(names[i], entries[i]);
    }
    _writer->WriteBitLong(static_cast<int32_t>(kept.size()));
    // This byte exists only in the AC1014 form; a reader of another version would take it for the
    // start of the next field.
    if (_version == document::ACadVersion::AC1014)
        _writer->WriteByte(0);
    if (R2000Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(dictionary.ClonningFlags()));
        _writer->WriteByte(dictionary.HardOwnerFlag() ? 1 : 0);
    }
    // Name and handle are written from the same list in the same order, which is how a reader
    // pairs them up again.
    for (const auto &[name, entry] : kept) {
        _writer->WriteVariableText(name);
        handle(DwgReferenceType::SoftOwnership, entry.get());
    }
}

void DwgObjectWriter::writeCadDictionaryWithDefault(document::CadDictionaryWithDefault &dictionary)
{
    // The record is an ordinary dictionary body followed by one more handle, so the base part must
    // come first and unchanged.
    writeDictionary(dictionary);
    const auto entry = dictionary.DefaultEntry();
    handle(DwgReferenceType::HardPointer, entry.get());
    // The default is queued separately because nothing here requires it to be among the
    // dictionary's own entries. Without a default, a null goes to handle and nothing is queued.
    if (entry)
        enqueueValidObject(entry);
}

void DwgObjectWriter::writeDictionaryVariable(document::DictionaryVariable &variable)
{
    _writer->WriteByte(0);
    // A variable without a value is written as an empty string, so the text field is present in
    // either case.
    _writer->WriteVariableText(variable.Value().value_or(""));
}

// ---- xrecords -----------------------------------------------------------------------------

void DwgObjectWriter::writeStringInStream(io::Bytes &buffer, const std::string &text)
{
    // From R2007 the string is a 16-bit count followed by UTF-16 units, with no code page byte.
    // The count is of units after conversion, not of characters: "AB" gives 2 and then 0041 0042,
    // while a character outside the basic plane counts as 2.
    if (R2007Plus) {
        const std::u16string units = io::Utf8ToUtf16(DecodeUnicodeEscapes(text));
        PutLittle(buffer, static_cast<uint16_t>(units.size()));
        for (char16_t u : units)
            PutLittle(buffer, static_cast<uint16_t>(u));
        return;
    }
    // Before R2007 the string is a 16-bit byte count, one code page byte and then the encoded
    // bytes. The count covers the text alone: "AB" gives 2, the code page index, 41 42. An empty
    // text skips the conversion but still writes count and code page.
    const std::vector<uint8_t> bytes = text.empty() ? std::vector<uint8_t>() : CodePageTextBytes(*_writer->GetEncoding(), text);
    PutLittle(buffer, static_cast<uint16_t>(bytes.size()));
    // The index comes from the code page named in the document header. A negative result, meaning
    // no index was found, is written as 0 because the field is an unsigned byte.
    const int index =
        document::CadUtils::GetCodeIndex(document::CadUtils::GetCodePage(_document.Header()->CodePage()));
    buffer.push_back(static_cast<uint8_t>(index < 0 ? 0 : index));
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

void DwgObjectWriter::writeXRecord(document::XRecord &record)
{
    using document::GroupCodeValueType;
    // Entries are encoded into a buffer first, since the record stores the total byte size ahead
    // of the data and that size is known only at the end.
    io::Bytes buffer;
    for (const auto &entry : record.Entries()) {
        const document::DxfValue &value = entry->Value();
        // An entry holding no value is skipped before its group code is written; a code without
        // data would make a reader misread the entries after it.
        if (std::holds_alternative<std::monostate>(value.Value))
            continue;
        const int32_t code = entry->Code();
        const GroupCodeValueType kind = entry->GroupCode();
        const size_t start = buffer.size();
        // An entry is its 16-bit group code followed directly by the value. There is no length per
        // entry, so the code alone tells a reader how many bytes follow. A point takes 2 + 3 * 8 =
        // 26 bytes, a double 2 + 8 = 10.
        PutLittle(buffer, static_cast<int16_t>(code));
        double number = 0;
        int64_t integer = 0;
        // The handle an entry's object gets in this file, or 0.
        auto targetHandle = [&]() -> uint64_t {
            // An entry without a referenced object and one whose object gets no record both yield
            // 0, so the file never refers to a missing record.
            auto target = entry->GetReference();
            if (target)
                return isWritten(*target) ? target->Handle() : 0;
            return 0;
        };
        // The width written depends on the group code's kind, not on the type the value happens to
        // hold. An integer stored under a double code is therefore widened, and a double under an
        // integer code is cut to the field's width.
        switch (kind) {
        case GroupCodeValueType::String:
        case GroupCodeValueType::ExtendedDataString:
            writeStringInStream(buffer, value.ToString());
            break;
        case GroupCodeValueType::Point3D: {
            // A 2D point is accepted and gets Z = 0, because the field has three doubles. Other
            // values throw, as there is no sensible point to put in their place.
            const math::XYZ *p = value.TryGet<math::XYZ>();
            math::XYZ point;
            if (p) point = *p;
            else if (const math::XY *q = value.TryGet<math::XY>()) point = math::XYZ(q->X, q->Y, 0);
            else throw CadException(ErrorKind::InvalidOperation, "The xrecord entry " + std::to_string(code) +
                                                                     " holds no point.");
            PutLittle(buffer, point.X);
            PutLittle(buffer, point.Y);
            PutLittle(buffer, point.Z);
            break;
        }
        case GroupCodeValueType::Double:
        case GroupCodeValueType::ExtendedDataDouble:
            // Unlike the integer kinds below, which fall back to 0, a value that is no number
            // stops the write here.
            if (!NumberOf(value, number))
                throw CadException(ErrorKind::InvalidOperation, "The xrecord entry " + std::to_string(code) +
                                                                    " holds no number.");
            PutLittle(buffer, number);
            break;
        case GroupCodeValueType::Byte:
            IntegerOf(value, integer);
            buffer.push_back(static_cast<uint8_t>(integer));
            break;
        case GroupCodeValueType::Bool:
            // The field is normalised to 0 or 1, so an integer 5 is written as 1.
            if (const bool *b = value.TryGet<bool>()) integer = *b ? 1 : 0;
            else IntegerOf(value, integer);
            buffer.push_back(integer != 0 ? 1 : 0);
            break;
        case GroupCodeValueType::Int16:
        case GroupCodeValueType::ExtendedDataInt16:
            IntegerOf(value, integer);
            PutLittle(buffer, static_cast<int16_t>(integer));
            break;
        case GroupCodeValueType::Int32:
        case GroupCodeValueType::ExtendedDataInt32:
            IntegerOf(value, integer);
            PutLittle(buffer, static_cast<int32_t>(integer));
            break;
        case GroupCodeValueType::Int64:
            IntegerOf(value, integer);
            PutLittle(buffer, static_cast<uint64_t>(integer));
            break;
        case GroupCodeValueType::Handle: {
            // This kind stores the handle as hexadecimal text, for example 47 as "2F". A zero
            // handle becomes an empty string and not "0".
            const uint64_t h = targetHandle();
            writeStringInStream(buffer, h ? UpperHex(h) : std::string());
            break;
        }
        case GroupCodeValueType::ObjectId:
        case GroupCodeValueType::ExtendedDataHandle:
            // These kinds store the handle as a binary 8-byte value, and here 0 itself marks the
            // absent reference.
            PutLittle(buffer, targetHandle());
            break;
        case GroupCodeValueType::Chunk:
        case GroupCodeValueType::ExtendedDataChunk: {
            const std::vector<uint8_t> *bytes = value.TryGet<std::vector<uint8_t>>();
            // The length field is a single byte, so at most 255 bytes are written. A value that is
            // no byte array gives length 0 and no data.
            const size_t n = bytes ? std::min<size_t>(bytes->size(), 255) : 0;
            buffer.push_back(static_cast<uint8_t>(n));
            if (n)
                buffer.insert(buffer.end(), bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
            break;
        }
        default:
            buffer.resize(start);
            // A kind without a known layout cannot be skipped quietly by size, so the write ends
            // with an error that names the group code.
            throw CadException(ErrorKind::NotSupported,
                               "The xrecord group code " + std::to_string(code) + " has no DWG encoding.");
        }
    }
    // The size counts bytes, including the group codes, and not entries. It has to stand directly
    // before the buffer.
    _writer->WriteBitLong(static_cast<int32_t>(buffer.size()));
    _writer->WriteBytes(buffer);
    if (R2000Plus)
        _writer->WriteBitShort(static_cast<int16_t>(record.CloningFlags()));
}

// ---- groups and small objects ---------------------------------------------------------------

void DwgObjectWriter::writeGroup(document::Group &group)
{
    _writer->WriteVariableText(group.Description());
    _writer->WriteBitShort(group.IsUnnamed() ? 1 : 0);
    _writer->WriteBitShort(group.Selectable() ? 1 : 0);
    // Null members and members without a record are dropped before counting. With five entities of
    // which one is not written, the count is 4 and four handles follow.
    std::vector<const document::CadObject *> members;
    for (const auto &e : group.Entities())
        if (e && isWritten(*e))
            members.push_back(e.get());
    _writer->WriteBitLong(static_cast<int32_t>(members.size()));
    for (const auto *e : members)
        handle(DwgReferenceType::HardPointer, e);
}

void DwgObjectWriter::writeScale(document::Scale &scale)
{
    _writer->WriteBitShort(0);
    _writer->WriteVariableText(scale.Name());
    _writer->WriteBitDouble(scale.PaperUnits());
    _writer->WriteBitDouble(scale.DrawingUnits());
    _writer->WriteBit(scale.IsUnitScale());
}

void DwgObjectWriter::writeSortEntitiesTable(document::SortEntitiesTable &table)
{
    const auto owner = table.BlockOwner();
    handle(DwgReferenceType::SoftPointer, owner.get());
    // The same filtering as in groups: an entry is kept only if its entity gets a record, and the
    // count is taken from the filtered list.
    std::vector<const document::SortEntitiesTable::Sorter *> sorters;
    for (const auto &s : table.Sorters())
        if (s.Entity && isWritten(*s.Entity))
            sorters.push_back(&s);
    _writer->WriteBitLong(static_cast<int32_t>(sorters.size()));
    for (const auto *s : sorters) {
        // The sort handle is a plain number that orders the entity and need not belong to an
        // object, so it goes straight into the main data. The entity itself is a real reference
        // and goes through handle.
        _writer->Main().HandleReference(s->SortHandle);
        handle(DwgReferenceType::SoftPointer, s->Entity.get());
    }
}

void DwgObjectWriter::writeBookColor(document::BookColor &color)
{
    _writer->WriteBitShort(0);
    // Formats before R2004 hold nothing after the leading short, so the colour and its names are
    // not written for them.
    if (!R2004Plus)
        return;
    _writer->WriteBitLong(PackedColor(color.GetColor()));
    // The flag byte tells a reader which strings follow: 1 for the colour name, 2 for the book
    // name, 3 for both. An empty string is not written at all, so flags and strings must be
    // decided by the same test.
    uint8_t flags = 0;
    if (!color.ColorName.empty()) flags |= 1;
    if (!color.BookName.empty()) flags |= 2;
    _writer->WriteByte(flags);
    if (flags & 1)
        _writer->WriteVariableText(color.ColorName);
    if (flags & 2)
        _writer->WriteVariableText(color.BookName);
}

void DwgObjectWriter::writeRasterVariables(document::RasterVariables &variables)
{
    _writer->WriteBitLong(variables.ClassVersion());
    _writer->WriteBitShort(variables.IsDisplayFrameShown() ? 1 : 0);
    _writer->WriteBitShort(static_cast<int16_t>(variables.DisplayQuality()));
    _writer->WriteBitShort(static_cast<int16_t>(variables.Units()));
}

void DwgObjectWriter::writeWipeoutVariables(document::WipeoutVariables &variables)
{
    _writer->WriteBitShort(variables.DisplayImageFrame() ? 1 : 0);
}

void DwgObjectWriter::write4x3Matrix(const math::Matrix4 &matrix)
{
    // Writes the first 12 of the matrix's 16 elements in index order; the last four are not
    // stored. writeMatrix4 is the full form that material maps use.
    for (int k = 0; k < 12; ++k)
        _writer->WriteBitDouble(matrix[k]);
}

void DwgObjectWriter::writeMatrix4(const math::Matrix4 &matrix)
{
    for (int k = 0; k < 16; ++k)
        _writer->WriteBitDouble(matrix[k]);
}

void DwgObjectWriter::writeSpatialFilter(document::SpatialFilter &filter)
{
    const auto &points = filter.BoundaryPoints();
    // The count is a signed 16-bit field, so 32767 is the largest number of points it can state.
    // More points are refused, since a cast would give a negative count.
    if (points.size() > 32767)
        throw CadException(ErrorKind::ArgumentOutOfRange, "A spatial filter holds at most 32767 boundary points.");
    _writer->WriteBitShort(static_cast<int16_t>(points.size()));
    for (const auto &p : points)
        _writer->Write2RawDouble(p);
    _writer->Write3BitDouble(filter.Normal());
    _writer->Write3BitDouble(filter.Origin());
    _writer->WriteBitShort(filter.DisplayBoundary() ? 1 : 0);
    // The distance is present only when its flag is 1, so flag and distance are tied to the same
    // test. The back plane below follows the same pattern.
    _writer->WriteBitShort(filter.ClipFrontPlane() ? 1 : 0);
    if (filter.ClipFrontPlane())
        _writer->WriteBitDouble(filter.FrontDistance());
    _writer->WriteBitShort(filter.ClipBackPlane() ? 1 : 0);
    if (filter.ClipBackPlane())
        _writer->WriteBitDouble(filter.BackDistance());
    // The inverse transform comes first. Both have the same twelve-number shape, so swapping them
    // would give no read error, only a wrong clip.
    write4x3Matrix(filter.InverseInsertTransform());
    write4x3Matrix(filter.InsertTransform());
}

// ---- layouts and plot settings --------------------------------------------------------------

void DwgObjectWriter::writePlotSettings(document::PlotSettings &settings)
{
    // Used for standalone plot settings and, through writeLayout, as the first part of a layout
    // record. A change to this sequence therefore affects both kinds of record.
    _writer->WriteVariableText(settings.PageName());
    _writer->WriteVariableText(settings.SystemPrinterName().value_or(""));
    _writer->WriteBitShort(static_cast<int16_t>(settings.Flags()));
    // The margins go out as left, bottom, right, top. All four are plain doubles, so a wrong order
    // would pass unnoticed on reading.
    const document::PaperMargin margin = settings.UnprintableMargin();
    _writer->WriteBitDouble(margin.Left);
    _writer->WriteBitDouble(margin.Bottom);
    _writer->WriteBitDouble(margin.Right);
    _writer->WriteBitDouble(margin.Top);
    _writer->WriteBitDouble(settings.PaperWidth());
    _writer->WriteBitDouble(settings.PaperHeight());
    _writer->WriteVariableText(settings.PaperSize());
    _writer->WriteBitDouble(settings.PlotOriginX());
    _writer->WriteBitDouble(settings.PlotOriginY());
    _writer->WriteBitShort(static_cast<int16_t>(settings.PaperUnits()));
    _writer->WriteBitShort(static_cast<int16_t>(settings.PaperRotation()));
    _writer->WriteBitShort(static_cast<int16_t>(settings.GetPlotType()));
    _writer->WriteBitDouble(settings.WindowLowerLeftX());
    _writer->WriteBitDouble(settings.WindowLowerLeftY());
    _writer->WriteBitDouble(settings.WindowUpperLeftX());
    _writer->WriteBitDouble(settings.WindowUpperLeftY());
    // Up to R2000 the plot view is stored by name at this point. Later formats have no text here,
    // and writing one would shift the scale fields that follow.
    if (R13_15Only)
        _writer->WriteVariableText(settings.PlotViewName().value_or(""));
    _writer->WriteBitDouble(settings.NumeratorScale());
    _writer->WriteBitDouble(settings.DenominatorScale());
    _writer->WriteVariableText(settings.StyleSheet().value_or(""));
    _writer->WriteBitShort(static_cast<int16_t>(settings.ScaledFit()));
    _writer->WriteBitDouble(settings.StandardScale());
    _writer->Write2BitDouble(settings.PaperImageOrigin());
    // The shade plot fields begin with R2004, and the null hard pointer written with them keeps
    // its handle slot filled.
    if (R2004Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(settings.GetShadePlotMode()));
        _writer->WriteBitShort(static_cast<int16_t>(settings.GetShadePlotResolutionMode()));
        _writer->WriteBitShort(settings.ShadePlotDPI());
        _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    }
    // R2007 adds one more handle slot, also written as null. It must stay after the R2004 handle.
    if (R2007Plus)
        _writer->HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
}

void DwgObjectWriter::writeLayout(document::Layout &layout)
{
    // A layout record starts with the complete plot settings; the layout's own fields follow
    // directly.
    writePlotSettings(layout);
    _writer->WriteVariableText(layout.Name());
    _writer->WriteBitLong(layout.TabOrder());
    _writer->WriteBitShort(static_cast<int16_t>(layout.GetLayoutFlags()));
    _writer->Write3BitDouble(layout.Origin());
    _writer->Write2RawDouble(layout.MinLimits());
    _writer->Write2RawDouble(layout.MaxLimits());
    _writer->Write3BitDouble(layout.InsertionBasePoint());
    _writer->Write3BitDouble(layout.XAxis());
    _writer->Write3BitDouble(layout.YAxis());
    _writer->WriteBitDouble(layout.Elevation());
    _writer->WriteBitShort(static_cast<int16_t>(layout.UcsOrthographicType()));
    _writer->Write3BitDouble(layout.MinExtents());
    _writer->Write3BitDouble(layout.MaxExtents());

    // A layout without a block record has no viewports and a null block.
    const auto block = layout.AssociatedBlock();
    // Viewports without a record are left out here, once, so the count and the handles further
    // down come from the same list.
    std::vector<const document::CadObject *> viewports;
    if (block)
        for (const auto &v : layout.Viewports())
            if (v && isWritten(*v))
                viewports.push_back(v.get());
    // The bit position is taken before the count, so the padding below covers the count and the
    // zero bits together.
    const int64_t countAt = _writer->Main().PositionInBits();
    if (R2004Plus)
        _writer->WriteBitLong(static_cast<int32_t>(viewports.size()));
    // Zero padding up to the data size stored in the record: readers framing by that size skip
    // it; libdxfrw reads these versions' layout handles from the end of the data, taking the
    // count as a raw long and one handle more, so it needs a null handle's byte there.
    if (!R2007Plus) {
        // In R2004 the count and padding together fill 40 bits: a count of 3 takes 10 bits as a
        // DWG bit long, leaving 30 zero bits. A bit long needs at most 34 bits, so the target is
        // not overrun. Before R2004 there is no count and 8 zero bits are written.
        const int64_t padTo = countAt + (R2004Plus ? 40 : 8);
        while (_writer->Main().PositionInBits() < padTo)
            _writer->WriteBit(false);
    }
    handle(DwgReferenceType::SoftPointer, block.get());
    const auto active = layout.LastActiveViewport();
    handle(DwgReferenceType::SoftPointer, active.get());
    // At most one of the two UCS handles is set. With orthographic type None the base handle is
    // null and the layout's own UCS follows; with another type the base UCS is written and the
    // second handle is null.
    const bool named = layout.UcsOrthographicType() == document::OrthographicType::None;
    const auto base = layout.BaseUCS();
    const auto ucs = layout.GetUCS();
    handle(DwgReferenceType::HardPointer, named ? nullptr : base.get());
    handle(DwgReferenceType::HardPointer, named ? ucs.get() : nullptr);
    // The handles appear under the same version test as the count above. Changing one test without
    // the other would make the count disagree with the handles.
    if (R2004Plus)
        for (const auto *v : viewports)
            handle(DwgReferenceType::SoftPointer, v);
}

// ---- style and definition objects -----------------------------------------------------------

void DwgObjectWriter::writeMaterialColor(document::ColorMethod method, const document::Color &color, double factor)
{
    _writer->WriteByte(static_cast<uint8_t>(method));
    _writer->WriteBitDouble(factor);
    // The colour is present only for Override. With another method a reader expects the next field
    // right after the factor.
    if (method == document::ColorMethod::Override)
        _writer->WriteBitLong(PackedColor(color));
}

void DwgObjectWriter::writeMaterialMap(double blendFactor, document::ProjectionMethod projection,
                                       document::TilingMethod tiling, document::AutoTransformMethodFlags autoTransform,
                                       const math::Matrix4 &matrix, document::MapSource source,
                                       const std::optional<std::string> &fileName)
{
    _writer->WriteBitDouble(blendFactor);
    _writer->WriteByte(static_cast<uint8_t>(projection));
    _writer->WriteByte(static_cast<uint8_t>(tiling));
    _writer->WriteByte(static_cast<uint8_t>(autoTransform));
    writeMatrix4(matrix);
    // A procedural map has no DWG form a reader takes: it goes as the current scene's.
    if (source == document::MapSource::Procedural) {
        // The source is replaced before it is written and tested, so the stored byte says current
        // scene and no file name follows it.
        notify("A procedural material map is written as the current scene's map.", NotificationType::Warning);
        source = document::MapSource::UseCurrentScene;
    }
    _writer->WriteByte(static_cast<uint8_t>(source));
    // A file name follows only for an image file source. If that source has no name, an empty
    // string still fills the field.
    if (source == document::MapSource::UseImageFile)
        _writer->WriteVariableText(fileName.value_or(""));
}

void DwgObjectWriter::writeMaterial(document::Material &m)
{
    _writer->WriteVariableText(m.Name());
    _writer->WriteVariableText(m.Description().value_or(""));
    writeMaterialColor(m.AmbientColorMethod(), m.AmbientColor(), m.AmbientColorFactor());
    writeMaterialColor(m.DiffuseColorMethod(), m.DiffuseColor(), m.DiffuseColorFactor());
// Writes one map by pasting the channel's name into the getters: Diffuse becomes
// m.DiffuseMapBlendFactor(), m.DiffuseProjectionMethod() and so on. A channel must therefore offer
// all seven getters under this naming pattern. The macro is undefined again after its last use.
#define OSTREL_WRITE_MAP(Prefix)                                                                   \
    writeMaterialMap(m.Prefix##MapBlendFactor(), m.Prefix##ProjectionMethod(), m.Prefix##TilingMethod(), \
                     m.Prefix##AutoTransform(), m.Prefix##Matrix(), m.Prefix##MapSource(), m.Prefix##MapFileName());
    // Maps and single values alternate in a fixed order: a channel's colour or factor does not
    // always stand on the same side of its map. Specular gloss follows the specular map, while
    // opacity and the refraction index precede theirs.
    OSTREL_WRITE_MAP(Diffuse)
    writeMaterialColor(m.SpecularColorMethod(), m.SpecularColor(), m.SpecularColorFactor());
    OSTREL_WRITE_MAP(Specular)
    _writer->WriteBitDouble(m.SpecularGlossFactor());
    OSTREL_WRITE_MAP(Reflection)
    _writer->WriteBitDouble(m.Opacity());
    OSTREL_WRITE_MAP(Opacity)
    OSTREL_WRITE_MAP(Bump)
    _writer->WriteBitDouble(m.RefractionIndex());
    OSTREL_WRITE_MAP(Refraction)
#undef OSTREL_WRITE_MAP
    if (R2007Plus) {
        // These fields close the record from R2007 on; earlier formats end with the refraction
        // map.
        _writer->WriteBitDouble(m.Translucence());
        _writer->WriteBitDouble(m.SelfIllumination());
        _writer->WriteBitDouble(m.Reflectivity());
        _writer->WriteBitLong(static_cast<int32_t>(m.IlluminationModel()));
        _writer->WriteBitLong(static_cast<int32_t>(m.ChannelFlags()));
        _writer->WriteBitLong(static_cast<int32_t>(m.Mode()));
    }
}

// Gives the number by which older multiline styles refer to a line type: 32767 for ByLayer, 32766
// for ByBlock, otherwise a position from 0. A null line type, or one that is not found in the
// table, counts as ByLayer.
int16_t DwgObjectWriter::lineTypeIndex(const document::LineType *lineType)
{
    if (!lineType || lineType->Name() == document::LineType::ByLayerName)
        return 32767;
    if (lineType->Name() == document::LineType::ByBlockName)
        return 32766;
    // The position among the line types the control object lists.
    int16_t index = 0;
    // The count must skip the same entries as writeLTypeControlObject, namely ByLayer, ByBlock and
    // those without a record, and keep the table's order. With ByBlock, ByLayer, Continuous and
    // Dashed in the table, Dashed gets 1.
    if (auto table = _document.LineTypes()) {
        for (const auto &entry : table->Entries()) {
            const std::string name = entry->Name();
            if (io::EqualsIgnoreCase(name, document::LineType::ByLayerName) ||
                io::EqualsIgnoreCase(name, document::LineType::ByBlockName) || !isWritten(*entry))
                continue;
            // The comparison is by object and not by name, so a line type of the same name outside
            // the table does not match.
            if (entry.get() == lineType)
                return index;
            ++index;
        }
    }
    return 32767;
}

void DwgObjectWriter::writeMLineStyle(document::MLineStyle &style)
{
    _writer->WriteVariableText(style.Name());
    _writer->WriteVariableText(style.Description().value_or(""));
    // The model's flag values are translated one by one through kMLineStyleBits and are not copied
    // as they are. DisplayJoints with StartRoundCap gives 1 | 32 = 33; a flag missing from the
    // table is not written.
    const auto flags = static_cast<int32_t>(style.Flags());
    int16_t bits = 0;
    for (const auto &[bit, member] : kMLineStyleBits)
        if (flags & static_cast<int32_t>(member))
            bits = static_cast<int16_t>(bits | bit);
    _writer->WriteBitShort(bits);
    _writer->WriteCmColor(style.FillColor());
    _writer->WriteBitDouble(style.StartAngle());
    _writer->WriteBitDouble(style.EndAngle());
    const auto &elements = style.Elements();
    if (elements.size() > 255)
        notify("The multiline style " + style.Name() + " keeps its first 255 elements.", NotificationType::Warning);
    // The element count is a single byte, so the list is cut at 255 and the loop uses the same
    // limit.
    const size_t n = std::min<size_t>(elements.size(), 255);
    _writer->WriteByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const auto &element = *elements[i];
        _writer->WriteBitDouble(element.Offset());
        _writer->WriteCmColor(element.GetColor());
        const auto lineType = element.GetLineType();
        // From R2018 an element refers to its line type by handle. Earlier formats store the
        // position in the line type table, which is why lineTypeIndex has to agree with the
        // control object.
        if (R2018Plus)
            handle(DwgReferenceType::HardPointer, lineType.get());
        else
            _writer->WriteBitShort(lineTypeIndex(lineType.get()));
    }
}

void DwgObjectWriter::writeImageDefinition(document::ImageDefinition &definition)
{
    // The pixel size and the default size are both raw double pairs, separated by the name, the
    // loaded bit and the units byte, so they are easy to swap by mistake.
    _writer->WriteBitLong(definition.ClassVersion());
    _writer->Write2RawDouble(definition.GetSize());
    _writer->WriteVariableText(definition.FileName().value_or(""));
    _writer->WriteBit(definition.IsLoaded());
    _writer->WriteByte(static_cast<uint8_t>(definition.Units()));
    _writer->Write2RawDouble(definition.DefaultSize());
}

void DwgObjectWriter::writeImageDefinitionReactor(document::ImageDefinitionReactor &reactor)
{
    _writer->WriteBitLong(reactor.ClassVersion());
}

void DwgObjectWriter::writePdfDefinition(document::PdfUnderlayDefinition &definition)
{
    // Missing file or page values become empty strings, which keeps both text fields in place.
    _writer->WriteVariableText(definition.File().value_or(""));
    _writer->WriteVariableText(definition.Page().value_or(""));
}

void DwgObjectWriter::writeGeoData(document::GeoData &geo)
{
    using namespace document;
    // The object's own version is stored first and also selects the layout below, so a reader can
    // make the same choice. It is independent of the drawing version in _version.
    _writer->WriteBitLong(static_cast<int32_t>(geo.Version()));
    const auto host = geo.HostBlock();
    handle(DwgReferenceType::SoftPointer, host.get());
    _writer->WriteBitShort(static_cast<int16_t>(geo.CoordinatesType()));
    switch (geo.Version()) {
    case GeoDataVersion::R2009: {
        // In this layout the reference point precedes the design point; the later layout has them
        // the other way round.
        _writer->Write3BitDouble(geo.ReferencePoint());
        _writer->WriteBitLong(static_cast<int32_t>(geo.HorizontalUnits()));
        _writer->Write3BitDouble(geo.DesignPoint());
        _writer->Write3BitDouble(math::XYZ(0, 0, 0));
        _writer->Write3BitDouble(geo.UpDirection());
        const math::XY north = geo.NorthDirection();
        // Turns the north vector into an angle measured clockwise from the Y axis: (0, 1) gives
        // pi/2 - pi/2 = 0 and (1, 0) gives pi/2 - 0 = pi/2. Only the direction matters, not the
        // vector's length.
        _writer->WriteBitDouble(std::numbers::pi / 2 - std::atan2(north.Y, north.X));
        _writer->Write3BitDouble(math::XYZ(1, 1, 1));
        _writer->WriteVariableText(geo.CoordinateSystemDefinition());
        _writer->WriteVariableText(geo.GeoRssTag());
        _writer->WriteBitDouble(geo.HorizontalUnitScale());
        // Two empty strings end the R2009 part, so that the observation tags shared by all
        // versions are found at the right place.
        _writer->WriteVariableText(std::string());
        _writer->WriteVariableText(std::string());
        break;
    }
    case GeoDataVersion::R2010:
    case GeoDataVersion::R2013:
        // Both versions share one layout. Here north is stored as the vector itself, and the
        // vertical units, scale estimation and sea level fields are written as well.
        _writer->Write3BitDouble(geo.DesignPoint());
        _writer->Write3BitDouble(geo.ReferencePoint());
        _writer->WriteBitDouble(geo.HorizontalUnitScale());
        _writer->WriteBitLong(static_cast<int32_t>(geo.HorizontalUnits()));
        _writer->WriteBitDouble(geo.VerticalUnitScale());
        _writer->WriteBitLong(static_cast<int32_t>(geo.VerticalUnits()));
        _writer->Write3BitDouble(geo.UpDirection());
        _writer->Write2RawDouble(geo.NorthDirection());
        _writer->WriteBitLong(static_cast<int32_t>(geo.ScaleEstimationMethod()));
        _writer->WriteBitDouble(geo.UserSpecifiedScaleFactor());
        _writer->WriteBit(geo.EnableSeaLevelCorrection());
        _writer->WriteBitDouble(geo.SeaLevelElevation());
        _writer->WriteBitDouble(geo.CoordinateProjectionRadius());
        _writer->WriteVariableText(geo.CoordinateSystemDefinition());
        _writer->WriteVariableText(geo.GeoRssTag());
        break;
    default:
        break;
    }
    _writer->WriteVariableText(geo.ObservationFromTag());
    _writer->WriteVariableText(geo.ObservationToTag());
    _writer->WriteVariableText(geo.ObservationCoverageTag());
    // The mesh is a counted list of point pairs, source then destination, followed by the faces.
    _writer->WriteBitLong(static_cast<int32_t>(geo.Points().size()));
    for (const auto &p : geo.Points()) {
        _writer->Write2RawDouble(p.Source);
        _writer->Write2RawDouble(p.Destination);
    }
    _writer->WriteBitLong(static_cast<int32_t>(geo.Faces().size()));
    // A face is three integer indices, written as they are and not checked against the number of
    // points above.
    for (const auto &f : geo.Faces()) {
        _writer->WriteBitLong(f.Index1);
        _writer->WriteBitLong(f.Index2);
        _writer->WriteBitLong(f.Index3);
    }
}

} // namespace ostrel::dwg
