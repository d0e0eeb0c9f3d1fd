// The TABLES section: the nine symbol tables and their entries.
#include <cmath>
#include <string>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/color.h"
#include "document/dimension_style.h"
#include "document/dxf_descriptors.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "dxf/dxf_exception.h"
#include "dxf/reader/dxf_section_readers.h"
#include "io/strings.h"
#include "io/templates/cad_block_record_template.h"
#include "io/templates/cad_table_template.h"
#include "io/templates/table_entry_templates.h"

namespace ostrel::dxf {

namespace {

using io::NotificationType;

// Group values in degrees are multiplied by this before they reach setters that store radians: 90
// becomes about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;

// The head of a table record as read by the table loop.
struct TableHead {
    std::string name;
    uint64_t handle = 0;
    // Optional, so that a table without an owner group differs from one whose owner is handle 0;
    // the same holds for the dictionary handle below.
    std::optional<uint64_t> owner;
    std::optional<uint64_t> xdict;
    io::HandleSet reactors;
    // Extended data keyed by application name. It comes from the 1001 case in ReadTable, while the
    // fields above come from readCommonObjectData.
    io::InsertionMap<std::string, io::XDataRecords> edata;
};

// Compares without regard to ASCII case. Letters a to z are raised by subtracting 32 ('o', 111,
// becomes 'O', 79); other bytes must match exactly, so the result does not depend on the locale.
// The length test comes first because the loop indexes b by the length of a.
bool equalsAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entries of one table, with the reader of one entry kind.
class TableReader {
public:
    TableReader(DxfSectionReaderBase &base) : base_(base), reader_(base.Reader()), builder_(base.Builder()) {}

    // Expects the reader on the 0 group of the first entry, or on ENDTAB for an empty table, and
    // leaves it on ENDTAB, which Read checks. The entry type follows from the table being read,
    // not from the name on the entry's own 0 group.
    template <class TTable, class TEntry, class TTemplate, class F>
    void read(TableHead &head, std::shared_ptr<TTable> &field, const document::ClassDescriptor &descriptor,
              F &&entryReader)
    {
        auto table = std::make_shared<TTable>();
        std::shared_ptr<io::CadTemplate> tableTemplate;
        // Block records need their own template type for the table; the test is made at compile
        // time, so the branch not taken is not instantiated.
        if constexpr (std::is_same_v<TEntry, document::BlockRecord>)
            tableTemplate = std::make_shared<io::CadBlockCtrlObjectTemplate>(table);
        else
            tableTemplate = std::make_shared<io::CadTableTemplate<TEntry>>(table);
        table->SetHandle(head.handle);

        while (reader_.ValueAsString() != "ENDTAB") {
            // Steps off the entry's 0 group. Without this, readEntry would stop at once, since it
            // ends on code 0.
            reader_.ReadNext();
            auto tmpl = std::make_shared<TTemplate>(std::make_shared<TEntry>());
            readEntry(*tmpl, descriptor, entryReader);
            auto entry = tmpl->Typed();
            if constexpr (std::is_same_v<TEntry, document::BlockRecord>) {
                // The builder keeps direct access to the templates of the two spaces. The match
                // covers the full name, so "*MODEL_SPACE" is accepted, but "*Paper_Space0" is not:
                // it has 13 characters against 12.
                if (equalsAscii(entry->Name(), "*Model_Space")) builder_.ModelSpaceTemplate = tmpl;
                if (equalsAscii(entry->Name(), "*Paper_Space")) builder_.PaperSpaceTemplate = tmpl;
            }
            // The name is known only now, after all groups of the entry were read. In failsafe
            // mode the first entry of a name stays and later ones are dropped with a warning;
            // otherwise the duplicate goes on to Add.
            if (table->Contains(entry->Name()) && base_.Failsafe()) {
                base_.notify("Duplicated entry with name " + entry->Name() + " found in " + entry->ObjectName(),
                             NotificationType::Warning);
                // No ReadNext is needed here: readEntry has already left the reader on the next 0
                // group. The dropped entry's template is not registered with the builder either.
                continue;
            }
            table->Add(entry);
            builder_.AddTemplate(tmpl);
        }

        // Assigned after the loop, so an exception inside an entry leaves the builder's field as
        // it was.
        field = table;
        tableTemplate->OwnerHandle = head.owner;
        tableTemplate->XDictHandle = head.xdict;
        for (uint64_t h : head.reactors) tableTemplate->ReactorsHandles.Add(h);
        for (const auto &[app, records] : head.edata) tableTemplate->EDataTemplateByAppName[app] = records;
        builder_.AddTemplate(tableTemplate);
    }

private:
    // Reads groups up to the next 0 group. Each one is offered to the table's callback first; the
    // switch sees it only if the callback returns false. A callback can therefore give a code its
    // own meaning, as BLOCK_RECORD does with 70, or swallow it by returning true.
    template <class TTemplate, class F>
    void readEntry(TTemplate &tmpl, const document::ClassDescriptor &descriptor, F &entryReader)
    {
        // Must stay alive for the whole loop, because classMap points into it.
        document::DxfMap map = document::DxfMap::Create(descriptor);
        auto entry = tmpl.Typed();
        const document::DxfClassMap *classMap = map.FindSubClass(entry->SubclassMarker());
        // Stands in when the descriptor has no map for the entry's subclass marker, so the
        // callback can take a reference without a null test.
        document::DxfClassMap empty;
        const document::DxfClassMap &entryMap = classMap ? *classMap : empty;
        while (reader_.Code() != 0) {
            bool handled = entryReader(tmpl, entryMap);
            bool isExtendedData = false;
            if (!handled) {
                switch (reader_.Code()) {
                case 2: entry->SetName(reader_.ValueAsString()); break;
                case 70:
                    // The qualified call selects the TableEntry member even where the entry type
                    // declares a SetFlags of its own.
                    entry->document::TableEntry::SetFlags(static_cast<document::StandardFlags>(reader_.ValueAsShort()));
                    break;
                case 100: break;
                default: base_.readCommonCodes(tmpl, isExtendedData, &map); break;
                }
            }
            // After extended data the current group has not been handled yet, so the loop goes
            // round without advancing.
            if (isExtendedData) continue;
            // One-shot signal from a handler that has read ahead: the current group is still to be
            // processed. Clearing it here is essential, as a flag left set would hold the reader
            // on a later group.
            if (base_.lockPointer) {
                base_.lockPointer = false;
                continue;
            }
            // A handler may already have reached the next record's 0 group; advancing then would
            // lose the start of that record.
            if (reader_.Code() != 0) reader_.ReadNext();
        }
    }

    DxfSectionReaderBase &base_;
    IDxfStreamReader &reader_;
    io::DxfDocumentBuilder &builder_;
};

} // namespace

// Walks the section table by table. ReadTable must return on ENDTAB, and the ReadNext after that
// check moves to the next TABLE or to ENDSEC. Any other token raises a DxfException carrying the
// reader's position, since the loop has no way to find the next table again.
void DxfTablesSectionReader::Read()
{
    _reader.ReadNext();
    while (_reader.ValueAsString() != "ENDSEC") {
        if (_reader.ValueAsString() != "TABLE")
            throw DxfException("Unexpected token at the beginning of a table: " + _reader.ValueAsString(),
                               _reader.Position());
        ReadTable();
        if (_reader.ValueAsString() != "ENDTAB")
            throw DxfException("Unexpected token at the end of a table: " + _reader.ValueAsString(),
                               _reader.Position());
        _reader.ReadNext();
    }
}

// Works in two stages: the head with its symbol table groups is gathered first, then the table
// name picks the entry type, the builder field, the descriptor and the callback passed to
// TableReader::read.
void DxfTablesSectionReader::ReadTable()
{
    _reader.ReadNext();
    TableHead head;
    readCommonObjectData(head.name, head.handle, head.owner, head.xdict, head.reactors);

    if (_reader.Code() == 100) {
        while (_reader.Code() != 0) {
            switch (_reader.Code()) {
            // The declared entry count is ignored; entries are read until ENDTAB whatever it says.
            case 70: break;
            case 100:
                // The groups after this marker belong to the dimension style table itself. They
                // are skipped up to the first entry, so they do not reach the unhandled code
                // notice.
                if (_reader.ValueAsString() == "AcDbDimStyleTable")
                    while (_reader.Code() != 0) _reader.ReadNext();
                break;
            case 1001: readExtendedData(head.edata); break;
            default:
                if (listening())
                    notify("[AcDbSymbolTable] Unhandeled dxf code " + std::to_string(_reader.Code()) + " at line " +
                               std::to_string(_reader.Position()) + ".",
                           NotificationType::None);
                break;
            }
            // A case above may have run on to the first entry's 0 group. Reading once more would
            // skip that group and merge the entry into the wrong position.
            if (_reader.Code() == 0) break;
            _reader.ReadNext();
        }
    } else if (_reader.ValueAsString() == "ENDTAB") {
        // An empty table without a subclass marker ends here: its builder field is not assigned
        // and its name is not checked.
        return;
    }

    TableReader tables(*this);
    using namespace document;
    // For tables without codes of their own: the descriptor's map decides, and a false result
    // hands the group to the fallback switch in readEntry.
    auto mapOnly = [this](io::CadTemplate &tmpl, const DxfClassMap &map) {
        return tryAssignCurrentValue(*tmpl.CadObject, map);
    };
    const std::string &name = head.name;
    if (name == "APPID") {
        tables.read<AppIdsTable, AppId, io::CadTableEntryTemplate<AppId>>(head, _builder.AppIds, AppIdDescriptor(),
                                                                          mapOnly);
    } else if (name == "BLOCK_RECORD") {
        tables.read<BlockRecordsTable, BlockRecord, io::CadBlockRecordTemplate>(
            head, _builder.BlockRecords, BlockRecord::DxfDescriptor(),
            [this](io::CadBlockRecordTemplate &tmpl, const DxfClassMap &map) {
                switch (_reader.Code()) {
                // Here 70 holds the insertion units, so it must be taken before the fallback,
                // which would store it as the standard flags.
                case 70: tmpl.Typed()->SetUnits(static_cast<UnitsType>(_reader.ValueAsShort())); return true;
                // Handles are parked on the template rather than resolved, since the object they
                // name may come later in the file.
                case 340: tmpl.LayoutHandle = _reader.ValueAsHandle(); return true;
                default: return tryAssignCurrentValue(*tmpl.CadObject, map);
                }
            });
    } else if (name == "DIMSTYLE") {
        tables.read<DimensionStylesTable, DimensionStyle, io::CadDimensionStyleTemplate>(
            head, _builder.DimensionStyles, DimensionStyleDescriptor(),
            [this](io::CadDimensionStyleTemplate &tmpl, const DxfClassMap &map) {
                auto style = tmpl.Typed();
                // Runs a setter that may reject its value. A rejection becomes a warning with the
                // original exception attached, and reading continues, so one bad number does not
                // abort the file. The property keeps its earlier value, except for the scale
                // factor, which is set to 1e-12. The string_view makes the comparison one of text
                // rather than of pointers.
                auto validated = [&](const char *property, auto set, double value) {
                    try {
                        set(value);
                    } catch (const std::exception &) {
                        notify(std::string("[AcDbDimStyleTableRecord] Assignation error for ") + property + ".",
                               NotificationType::Warning, std::current_exception());
                        if (std::string_view(property) == "ScaleFactor") style->SetScaleFactor(1e-12);
                    }
                };
                switch (_reader.Code()) {
                // Block names as written: 5 is a handle group elsewhere, and an empty name (no
                // arrow block) must not read as handle 0.
                case 5: tmpl.DIMBL_Name = _reader.ValueRaw(); return true;
                case 6: tmpl.DIMBLK1_Name = _reader.ValueRaw(); return true;
                case 7: tmpl.DIMBLK2_Name = _reader.ValueRaw(); return true;
                case 40:
                    validated("ScaleFactor", [&](double v) { style->SetScaleFactor(v); }, _reader.ValueAsDouble());
                    return true;
                case 41:
                    validated("ArrowSize", [&](double v) { style->SetArrowSize(v); }, _reader.ValueAsDouble());
                    return true;
                case 140:
                    validated("TextHeight", [&](double v) { style->SetTextHeight(v); }, _reader.ValueAsDouble());
                    return true;
                case 50:
                    // Converted before the call, so the setter checks radians: 45 arrives as about
                    // 0.7854.
                    validated("JoggedRadiusDimensionTransverseSegmentAngle",
                              [&](double v) { style->SetJoggedRadiusDimensionTransverseSegmentAngle(v); },
                              _reader.ValueAsDouble() * kDegreesToRadians);
                    return true;
                case 70:
                    // The code occurs twice in one record with different meanings, and only the
                    // order tells them apart. The first 70 is just marked as seen; a later one is
                    // a colour index. With 70 = 0 followed by 70 = 3, the background becomes
                    // Color(3); a second value of -1 leaves it unchanged.
                    if (!tmpl.DxfFlagsAssigned) {
                        tmpl.DxfFlagsAssigned = true;
                    } else {
                        int16_t value = _reader.ValueAsShort();
                        if (value >= 0) style->SetTextBackgroundColor(Color(value));
                    }
                    return true;
                // Dimension styles carry their handle in 105, because 5 is already used for a
                // block name above.
                case 105: style->SetHandle(_reader.ValueAsHandle()); return true;
                case 176: style->SetDimensionLineColor(Color(_reader.ValueAsShort())); return true;
                case 177: style->SetExtensionLineColor(Color(_reader.ValueAsShort())); return true;
                case 178: style->SetTextColor(Color(_reader.ValueAsShort())); return true;
                // Both codes set the same property, so the one that comes later in the record
                // stands.
                case 270:
                case 277:
                    style->SetLinearUnitFormat(static_cast<LinearUnitFormat>(_reader.ValueAsShort()));
                    return true;
                case 340: tmpl.TextStyleHandle = _reader.ValueAsHandle(); return true;
                case 341: tmpl.DIMLDRBLK = _reader.ValueAsHandle(); return true;
                case 342: tmpl.DIMBLK = _reader.ValueAsHandle(); return true;
                case 343: tmpl.DIMBLK1 = _reader.ValueAsHandle(); return true;
                case 344: tmpl.DIMBLK2 = _reader.ValueAsHandle(); return true;
                case 345: tmpl.Dimltype = _reader.ValueAsHandle(); return true;
                case 346: tmpl.Dimltex1 = _reader.ValueAsHandle(); return true;
                case 347: tmpl.Dimltex2 = _reader.ValueAsHandle(); return true;
                // Bypasses the map and lets the fallback in readEntry set the name.
                case 2: return false;
                default: return tryAssignCurrentValue(*tmpl.CadObject, map);
                }
            });
    } else if (name == "LAYER") {
        tables.read<LayersTable, Layer, io::CadLayerTemplate>(
            head, _builder.Layers, LayerDescriptor(), [this](io::CadLayerTemplate &tmpl, const DxfClassMap &map) {
                auto layer = tmpl.Typed();
                switch (_reader.Code()) {
                case 6: tmpl.LineTypeName = _reader.ValueAsString(); return true;
                // The sign carries the on/off state and the magnitude the colour: -7 switches the
                // layer off and gives it colour 7. Indexes 0 and 256 are reported and leave the
                // colour as it was, but the sign still counts, so -256 switches the layer off and
                // then warns.
                case 62: {
                    int16_t index = _reader.ValueAsShort();
                    if (index < 0) {
                        layer->SetIsOn(false);
                        // -32768 has no positive counterpart in 16 bits; without this test the
                        // cast below would give the same negative number back.
                        if (index == INT16_MIN)
                            throw CadException(ErrorKind::InvalidOperation,
                                               "Negating the minimum value of a twos complement number is invalid.");
                        index = int16_t(-index);
                    }
                    Color color(index);
                    if (index == 0 || index == 256)
                        notify("Wrong index " + std::to_string(index) + " for layer " + layer->Name(),
                               NotificationType::Warning);
                    else
                        layer->SetColor(color);
                    return true;
                }
                case 347: tmpl.MaterialHandle = _reader.ValueAsHandle(); return true;
                // Swallowed: returning true keeps the group from both the map and the common
                // codes.
                case 348: return true;
                case 390: layer->SetPlotStyleName(_reader.ValueAsHandle()); return true;
                case 430: tmpl.TrueColorName = _reader.ValueAsString(); return true;
                default: return tryAssignCurrentValue(*tmpl.CadObject, map);
                }
            });
    } else if (name == "LTYPE") {
        tables.read<LineTypesTable, LineType, io::CadLineTypeTemplate>(
            head, _builder.LineTypesTable, LineTypeDescriptor(),
            [this](io::CadLineTypeTemplate &tmpl, const DxfClassMap &map) {
                switch (_reader.Code()) {
                case 40: tmpl.TotalLen = _reader.ValueAsDouble(); return true;
                // The stated number of segments is not used; each 49 group starts one.
                case 73: return true;
                // Takes the whole run of segments in one call. Each 49 gives a length, and the
                // groups after it, up to the next 49 or 0, describe that segment. The lengths 0.5,
                // -0.25 and 0 therefore yield three segments in file order.
                case 49:
                    while (_reader.Code() == 49) {
                        io::CadLineTypeTemplate::SegmentTemplate segment;
                        auto &s = *segment.Segment;
                        // Starting values for segments that carry no 46 or 9 group.
                        s.SetScale(1);
                        s.SetText("");
                        s.SetLength(_reader.ValueAsDouble());
                        _reader.ReadNext();
                        while (_reader.Code() != 49 && _reader.Code() != 0) {
                            switch (_reader.Code()) {
                            case 9: {
                                // Held in a local because TryGet returns a pointer into it; a
                                // value that is not a string gives an empty text.
                                document::DxfValue v = _reader.Value();
                                const std::string *text = v.TryGet<std::string>();
                                s.SetText(text ? *text : std::string());
                                break;
                            }
                            // The offset arrives as two groups, so each one rewrites its own
                            // coordinate and keeps the other: 44 = 0.1 and then 45 = -0.05 leaves
                            // (0.1, -0.05).
                            case 44: s.SetOffset(math::XY{_reader.ValueAsDouble(), s.Offset().Y}); break;
                            case 45: s.SetOffset(math::XY{s.Offset().X, _reader.ValueAsDouble()}); break;
                            case 46: s.SetScale(_reader.ValueAsDouble()); break;
                            case 50: s.SetRotation(_reader.ValueAsDouble() * kDegreesToRadians); break;
                            case 74:
                                s.SetFlags(static_cast<LineTypeShapeFlags>(int16_t(_reader.ValueAsUShort())));
                                break;
                            case 75: s.SetShapeNumber(int16_t(_reader.ValueAsInt())); break;
                            case 340: segment.StyleHandle = _reader.ValueAsHandle(); break;
                            default:
                                if (listening())
                                    notify("[LineTypeSegment] Unhandeled dxf code " + std::to_string(_reader.Code()) +
                                               " with value " + _reader.ValueAsString() + ", positon " +
                                               std::to_string(_reader.Position()),
                                           NotificationType::None);
                                break;
                            }
                            _reader.ReadNext();
                        }
                        // The reference s must not be used beyond this point, as the segment that
                        // owns its target is moved away.
                        tmpl.SegmentTemplates.push_back(std::move(segment));
                    }
                    // The first group after the segments is current: the entry loop keeps it.
                    lockPointer = true;
                    return true;
                default: return tryAssignCurrentValue(*tmpl.CadObject, map);
                }
            });
    } else if (name == "STYLE") {
        tables.read<TextStylesTable, TextStyle, io::CadTableEntryTemplate<TextStyle>>(
            head, _builder.TextStyles, TextStyleDescriptor(),
            [this](io::CadTableEntryTemplate<TextStyle> &tmpl, const DxfClassMap &map) {
                if (_reader.Code() == 2) {
                    const std::string &value = _reader.ValueAsString();
                    // An empty name leaves the one the style already has. True is returned either
                    // way; otherwise the fallback would set the empty name after all.
                    if (!value.empty()) tmpl.Typed()->SetName(value);
                    return true;
                }
                return tryAssignCurrentValue(*tmpl.CadObject, map);
            });
    } else if (name == "UCS") {
        tables.read<UCSTable, UCS, io::CadUcsTemplate>(head, _builder.UCSs, UCSDescriptor(), mapOnly);
    } else if (name == "VIEW") {
        tables.read<ViewsTable, View, io::CadViewTemplate>(
            head, _builder.Views, ViewDescriptor(), [this](io::CadViewTemplate &tmpl, const DxfClassMap &map) {
                if (_reader.Code() == 348) {
                    tmpl.VisualStyleHandle = _reader.ValueAsHandle();
                    return true;
                }
                return tryAssignCurrentValue(*tmpl.CadObject, map);
            });
    } else if (name == "VPORT") {
        tables.read<VPortsTable, VPort, io::CadVPortTemplate>(
            head, _builder.VPorts, VPortDescriptor(), [this](io::CadVPortTemplate &tmpl, const DxfClassMap &map) {
                switch (_reader.Code()) {
                case 348: tmpl.StyleHandle = _reader.ValueAsHandle(); return true;
                // These two groups are consumed without being stored.
                case 65:
                case 73: return true;
                default: return tryAssignCurrentValue(*tmpl.CadObject, map);
                }
            });
    } else {
        // Nothing in this reader catches this, so an unknown table ends the reading of the section
        // instead of being skipped.
        throw DxfException("Unknown table name " + name);
    }
}

} // namespace ostrel::dxf
