// LEADER and OLE2FRAME records.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "entities/leader.h"
#include "entities/ole2_frame.h"
#include "io/templates/cad_leader_template.h"
#include "io/templates/cad_ole2frame_template.h"

namespace ostrel::dwg {

using document::DwgReferenceType;

// Converts LEADER and OLE2FRAME records in both directions. Version tests decide which fields a
// record has, and they must agree between each reader and its writer. Readers still consume the
// fields they do not keep, and writers fill those slots with fixed or derived values, so that
// later fields stay in place. A leader's annotation and dimension style, and the bytes of an OLE
// frame, go into the template and not straight into the entity.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readLeader()
{
    auto leader = NewEntity<entities::Leader>();
    auto tmpl = NewTemplate<io::CadLeaderTemplate>(leader);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    r.ReadBit();
    leader->SetCreationType(static_cast<entities::LeaderCreationType>(r.ReadBitShort()));
    leader->SetPathType(static_cast<entities::LeaderPathType>(r.ReadBitShort()));
    const int32_t n = r.ReadBitLong();
    // Each of the three bit doubles of a vertex takes at least 2 bits, which gives the 6.
    checkCount(n, 6, "leader vertex");
    leader->Vertices().reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        leader->Vertices().push_back(r.Read3BitDouble());
    r.Read3BitDouble(); // origin: the first vertex
    leader->SetNormal(r.Read3BitDouble());
    leader->SetHorizontalDirection(r.Read3BitDouble());
    leader->SetBlockOffset(r.Read3BitDouble());
    if (_version >= document::ACadVersion::AC1014)
        leader->SetAnnotationOffset(r.Read3BitDouble());
    if (R13_14Only)
        leader->Style()->SetDimensionLineGap(r.ReadBitDouble());
    // Text height and width are in the record up to and including AC1021; later versions leave the
    // entity's own values untouched.
    if (_version <= document::ACadVersion::AC1021) {
        leader->SetTextHeight(r.ReadBitDouble());
        leader->SetTextWidth(r.ReadBitDouble());
    }
    leader->SetHookLineDirection(r.ReadBit() ? entities::HookLineDirection::Same : entities::HookLineDirection::Opposite);
    leader->SetArrowHeadEnabled(r.ReadBit());
    // The R13 and R14 tail is longer than the later one, and of all its values only Dimasz is
    // kept. The others are read to reach the end of the data fields.
    if (R13_14Only) {
        r.ReadBitShort(); // arrowhead type
        tmpl->Dimasz = r.ReadBitDouble();
        r.ReadBit();
        r.ReadBit();
        r.ReadBitShort();
        r.ReadBitShort();
        r.ReadBit();
        r.ReadBit();
    } else {
        r.ReadBitShort();
        r.ReadBit();
        r.ReadBit();
    }
    tmpl->AnnotationHandle = handleReference();
    tmpl->DIMSTYLEHandle = handleReference();
    return tmpl;
}

// Works with a leader that has no style or no vertices: the fields are not optional in the record,
// so zeros take their place.
void DwgObjectWriter::writeLeader(const entities::Leader &leader)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBit(false);
    w.WriteBitShort(static_cast<int16_t>(leader.CreationType()));
    w.WriteBitShort(static_cast<int16_t>(leader.PathType()));
    w.WriteBitLong(static_cast<int32_t>(leader.Vertices().size()));
    for (const auto &v : leader.Vertices())
        w.Write3BitDouble(v);
    // The origin slot repeats the first vertex. readLeader drops it, so the vertex list alone
    // decides the shape.
    w.Write3BitDouble(leader.Vertices().empty() ? math::XYZ{0, 0, 0} : leader.Vertices().front());
    w.Write3BitDouble(leader.Normal());
    w.Write3BitDouble(leader.HorizontalDirection());
    w.Write3BitDouble(leader.BlockOffset());
    if (_version >= document::ACadVersion::AC1014)
        w.Write3BitDouble(leader.AnnotationOffset());
    const auto style = leader.Style();
    if (R13_14Only)
        w.WriteBitDouble(style ? style->DimensionLineGap() : 0.0);
    if (_version <= document::ACadVersion::AC1021) {
        w.WriteBitDouble(leader.TextHeight());
        w.WriteBitDouble(leader.TextWidth());
    }
    w.WriteBit(leader.GetHookLineDirection() == entities::HookLineDirection::Same);
    w.WriteBit(leader.ArrowHeadEnabled());
    if (R13_14Only) {
        w.WriteBitShort(0);
        // The record has room for one arrow size, so the scale is multiplied in: size 2.5 with
        // factor 2 is written as 5. readLeader puts the product into Dimasz without splitting it
        // again.
        w.WriteBitDouble(style ? style->ArrowSize() * style->ScaleFactor() : 0.0);
        w.WriteBit(false);
        w.WriteBit(false);
        w.WriteBitShort(0);
        w.WriteBitShort(0);
        w.WriteBit(false);
        w.WriteBit(false);
    } else {
        w.WriteBitShort(0);
        w.WriteBit(false);
        w.WriteBit(false);
    }
    // The link to the annotation is not kept.
    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    // Must stay after the null annotation reference, because readLeader takes the annotation first
    // and the style second.
    handle(DwgReferenceType::HardPointer, style.get());
}

// The data is a byte count followed by that many bytes. They are handed to the template as one
// chunk; the frame itself gets only its version here.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readOle2Frame()
{
    auto frame = NewEntity<entities::Ole2Frame>();
    auto tmpl = NewTemplate<io::CadOle2FrameTemplate>(frame);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    frame->SetVersion(r.ReadBitShort());
    if (R2000Plus)
        r.ReadBitShort(); // mode
    const int32_t n = r.ReadBitLong();
    checkCount(n, 8, "OLE data byte");
    tmpl->Chunks.push_back(r.ReadBytes(n));
    if (R2000Plus)
        r.ReadByte();
    return tmpl;
}

void DwgObjectWriter::writeOle2Frame(const entities::Ole2Frame &frame)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBitShort(frame.Version());
    if (R2000Plus)
        w.WriteBitShort(0);
    // A frame without data is written as count 0 and no bytes, so the fields around the data keep
    // their places.
    static const std::vector<uint8_t> kNone;
    const auto &data = frame.BinaryData() ? *frame.BinaryData() : kNone;
    w.WriteBitLong(static_cast<int32_t>(data.size()));
    w.WriteBytes(data);
    // A fixed value, as readOle2Frame discards the byte it finds in this slot.
    if (R2000Plus)
        w.WriteByte(3);
}

} // namespace ostrel::dwg
