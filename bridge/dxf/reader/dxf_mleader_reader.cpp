// MULTILEADER: the record's own groups and its nested context block (300 ... 301) with the
// leaders (302 ... 303) and their leader lines (304 ... 305).
#include <memory>
#include <string>

#include "document/multileader_context.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "entities/multileader.h"
#include "io/templates/cad_mleader_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;
using Context = document::MultiLeaderObjectContextData;

void notifyUnhandled(DxfSectionReaderBase &base, const char *where)
{
    // Building the message converts the value to text, so that work is skipped when nobody
    // listens.
    if (!base.listening()) return;
    base.notify(std::string("[") + where + "] Unhandled dxf code " + std::to_string(base.Reader().Code()) +
                    " with value " + base.Reader().ValueAsString(),
                io::NotificationType::None);
}

document::Color packedColor(int32_t value) { return document::Color::FromPackedColor(value); }

// The n-th 47 value, counted from 0, goes to the member at index n. The first digit of the member
// name runs fastest: value 3 lands in M30 and value 4 in M01. Reordering the entries would
// transpose the matrix.
constexpr double math::Matrix4::*kMatrixOrder[16] = {
    &math::Matrix4::M00, &math::Matrix4::M10, &math::Matrix4::M20, &math::Matrix4::M30,
    &math::Matrix4::M01, &math::Matrix4::M11, &math::Matrix4::M21, &math::Matrix4::M31,
    &math::Matrix4::M02, &math::Matrix4::M12, &math::Matrix4::M22, &math::Matrix4::M32,
    &math::Matrix4::M03, &math::Matrix4::M13, &math::Matrix4::M23, &math::Matrix4::M33};

// X, Y or Z of a point by the tens of its code (10, 20, 30 and 11, 21, 31).
void setAxis(math::XYZ &p, int code, double value)
{
    // Integer division drops the last digit, so 10 and 11 both give 1, and 20 and 21 both give 2.
    // Whatever else is passed ends in Z, so callers must send only the six point codes.
    switch (code / 10) {
    case 1: p.X = value; break;
    case 2: p.Y = value; break;
    default: p.Z = value; break;
    }
}

// Fields of a leader line by code; false for codes it does not have.
bool readLineGroup(IDxfStreamReader &reader, Context::LeaderLine &line)
{
    switch (reader.Code()) {
    // A 10 opens a new point with Y and Z at 0, and the 20 and 30 after it fill the latest point.
    // A line without Z groups thus stays at Z = 0.
    case 10: line.Points.push_back({reader.ValueAsDouble(), 0, 0}); return true;
    case 20:
    case 30:
        // There is no point to fill yet, and back() on an empty vector is undefined, so the read
        // is stopped with an exception.
        if (line.Points.empty())
            throw CadException(ErrorKind::ArgumentOutOfRange,
                               "Group " + std::to_string(reader.Code()) + " of a leader line comes before its point.");
        (reader.Code() == 20 ? line.Points.back().Y : line.Points.back().Z) = reader.ValueAsDouble();
        return true;
    case 40: line.ArrowheadSize = reader.ValueAsDouble(); return true;
    case 91: line.Index = reader.ValueAsInt(); return true;
    case 92: line.LineColor = packedColor(reader.ValueAsInt()); return true;
    case 93: line.OverrideFlags = static_cast<document::LeaderLinePropertOverrideFlags>(reader.ValueAsInt()); return true;
    case 170: line.PathType = static_cast<document::MultiLeaderPathType>(reader.ValueAsShort()); return true;
    case 171: line.LineWeight = static_cast<document::LineWeightType>(reader.ValueAsShort()); return true;
    default: return false;
    }
}

// Called with the reader on the 304 that opens the line. It returns with the reader still on the
// closing 305, and the caller's own ReadNext moves past it.
std::shared_ptr<Context::LeaderLine> readMultiLeaderLine(DxfSectionReaderBase &base,
                                                        io::CadMLeaderAnnotContextTemplate::LeaderLineTemplate &tmpl)
{
    auto &reader = base.Reader();
    // The pointer is shared, not copied: the line filled here is the same object that the template
    // holds and that the leader root stores in Lines. Handles or later changes applied through the
    // template therefore show in the root.
    auto line = tmpl.LeaderLine;
    reader.ReadNext();
    while (reader.Code() != 0) {
        if (reader.Code() == 305 && reader.ValueAsString() == "}") return line;
        if (!readLineGroup(reader, *line)) notifyUnhandled(base, "LeaderLine");
        reader.ReadNext();
    }
    return line;
}

// The same code can mean something else one level down: 10 sets the X of the connection point here
// but opens a new point in a leader line. Each level therefore has its own function, and a nested
// block is consumed before its codes can reach this one.
bool readRootGroup(IDxfStreamReader &reader, Context::LeaderRoot &root)
{
    const int code = reader.Code();
    switch (code) {
    case 10:
    case 20:
    case 30: setAxis(root.ConnectionPoint, code, reader.ValueAsDouble()); return true;
    case 11:
    case 21:
    case 31: setAxis(root.Direction, code, reader.ValueAsDouble()); return true;
    case 40: root.LandingDistance = reader.ValueAsDouble(); return true;
    case 90: root.LeaderIndex = reader.ValueAsInt(); return true;
    case 271: root.TextAttachmentDirection = static_cast<document::TextAttachmentDirectionType>(reader.ValueAsShort()); return true;
    case 290: root.ContentValid = reader.ValueAsBool(); return true;
    case 291: root.Unknown = reader.ValueAsBool(); return true;
    default: return false;
    }
}

// Works like readMultiLeaderLine one level up: entered on the opening 302, left on the closing
// 303. Unlike the line, the root has no template of its own and is created here.
std::shared_ptr<Context::LeaderRoot> readMultiLeaderLeader(DxfSectionReaderBase &base,
                                                          io::CadMLeaderAnnotContextTemplate &context)
{
    auto &reader = base.Reader();
    auto root = std::make_shared<Context::LeaderRoot>();
    reader.ReadNext();
    while (reader.Code() != 0) {
        if (reader.Code() == 303 && reader.ValueAsString() == "}") return root;
        // Both the code and the text must match, since the code alone does not prove that a block
        // opens. A 304 with other text falls through to readRootGroup, which does not know it, and
        // is reported.
        if (reader.Code() == 304 && reader.ValueAsString() == "LEADER_LINE{") {
            auto lineTemplate = std::make_shared<io::CadMLeaderAnnotContextTemplate::LeaderLineTemplate>();
            // Line templates of all leaders go into one flat list on the context, while each root
            // keeps only its own lines.
            context.LeaderLineTemplates.push_back(lineTemplate);
            root->Lines.push_back(readMultiLeaderLine(base, *lineTemplate));
        } else if (!readRootGroup(reader, *root)) {
            notifyUnhandled(base, "LeaderRoot");
        }
        reader.ReadNext();
    }
    return root;
}

// Handles, packed colours, the rotations and the matrix are picked out first, and the class map
// gets what is left. A code added to the chain therefore no longer reaches the map.
void readMultiLeaderObjectContextData(DxfSectionReaderBase &base, io::CadMLeaderAnnotContextTemplate &context)
{
    auto &reader = base.Reader();
    reader.ReadNext();
    // The context block has its own class map, built from the context's descriptor, because its
    // codes overlap those of the MULTILEADER record around it.
    const document::DxfClassMap map = document::DxfClassMap::Create(Context::DxfDescriptor());
    auto data = context.ContextData();
    int matrixValues = 0;
    while (reader.Code() != 0) {
        // The reader stays on the closing 301, and the record loop then moves on to the groups of
        // the leader itself.
        if (reader.Code() == 301 && reader.ValueAsString() == "}") return;
        if (reader.Code() == 302 && reader.ValueAsString() == "LEADER{") {
            data->LeaderRoots().push_back(readMultiLeaderLeader(base, context));
        } else if (reader.Code() == 340) {
            context.TextStyleHandle = reader.ValueAsHandle();
        } else if (reader.Code() == 90) {
            data->SetTextColor(packedColor(reader.ValueAsInt()));
        } else if (reader.Code() == 91) {
            data->SetBackgroundFillColor(packedColor(reader.ValueAsInt()));
        } else if (reader.Code() == 93) {
            data->SetBlockContentColor(packedColor(reader.ValueAsInt()));
        } else if (reader.Code() == 341) {
            context.BlockRecordHandle = reader.ValueAsHandle();
        } else if (reader.Code() == 42) {
            data->SetTextRotation(reader.ValueAsDouble()); // radians, as written
        } else if (reader.Code() == 46) {
            data->SetBlockContentRotation(reader.ValueAsDouble());
        } else if (reader.Code() == 47) {
            // Row by row; values past the sixteenth are reported and dropped.
            if (matrixValues >= 16) {
                notifyUnhandled(base, "AcDbMLeaderObjectContextData");
            } else {
                // The sixteen values come in separate groups, so each one is put into a copy of
                // the current matrix that is then set back. The counter lives as long as this
                // call, which makes the order of the 47 groups the only index.
                math::Matrix4 matrix = data->TransformationMatrix();
                matrix.*kMatrixOrder[matrixValues++] = reader.ValueAsDouble();
                data->SetTransformationMatrix(matrix);
            }
        } else if (!base.tryAssignCurrentValue(*data, map)) {
            notifyUnhandled(base, "AcDbMLeaderObjectContextData");
        }
        reader.ReadNext();
    }
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewMLeaderTemplate() { return std::make_shared<io::CadMLeaderTemplate>(); }

// Several codes here have another meaning inside the context block: 340 is the leader style here
// and the text style there, 91 the line colour here and the background fill there. They don't
// clash because case 300 reads the whole block, down to its closing 301, in one call.
bool ReadMLeader(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &leader = static_cast<io::CadMLeaderTemplate &>(tmpl);
    auto &mleader = static_cast<entities::MultiLeader &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 270: return true;
    case 300: readMultiLeaderObjectContextData(base, *leader.CadMLeaderAnnotContextTemplate); return true;
    case 340: leader.LeaderStyleHandle = reader.ValueAsHandle(); return true;
    case 341: leader.LeaderLineTypeHandle = reader.ValueAsHandle(); return true;
    case 343: leader.MTextStyleHandle = reader.ValueAsHandle(); return true;
    case 344: leader.BlockContentHandle = reader.ValueAsHandle(); return true;
    case 43: mleader.SetBlockContentRotation(reader.ValueAsDouble()); return true; // radians, as written
    // A block attribute: 330 (its definition) opens it, 177, 44 and 302 fill it.
    case 330:
        // Outside the AcDbMLeader subclass a 330 is not a block attribute, so it goes to the class
        // map lookup instead. The test relies on currentSubclass being up to date when the group
        // arrives.
        if (base.currentSubclass != "AcDbMLeader") break;
        leader.PendingBlockAttributes.emplace_back(entities::MultiLeader::BlockAttribute{}, reader.ValueAsHandle());
        return true;
    case 177:
    case 44:
    case 302:
        // Without an open attribute these codes have nothing to fill and are offered to the class
        // map.
        if (leader.PendingBlockAttributes.empty()) break;
        {
            // Always the latest attribute. For the run 330, 177, 302, 330, 177 the text belongs to
            // the first attribute and the second 177 to the second, so the file order of the
            // groups matters.
            auto &attribute = leader.PendingBlockAttributes.back().first;
            if (reader.Code() == 177) attribute.Index = reader.ValueAsShort();
            else if (reader.Code() == 44) attribute.Width = reader.ValueAsDouble();
            else attribute.Text = reader.ValueAsString();
        }
        return true;
    // Colours in the packed form, which the class map does not take.
    case 91: mleader.SetLineColor(packedColor(reader.ValueAsInt())); return true;
    case 92: mleader.SetTextColor(packedColor(reader.ValueAsInt())); return true;
    case 93: mleader.SetBlockContentColor(packedColor(reader.ValueAsInt())); return true;
    default: break;
    }
    return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbMLeader"));
}

} // namespace ostrel::dxf
