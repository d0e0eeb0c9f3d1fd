// The mixed bit codes of an object record, the data of the DWG bit and compression benchmarks.
#pragma once

#include "dwg/dwg_stream_writer.h"

#include <memory>
#include <vector>

namespace ostrel::bench {

// One group of mixed codes, the mix of an object record: flags, counts, coordinates, handles,
// a colour and a short text.
inline void WriteGroup(dwg::IDwgStreamWriter &w, int i)
{
    w.WriteBit(i & 1);
    w.WriteBitShort(static_cast<int16_t>(i % 300));
    w.WriteBitLong(i * 7919);
    w.WriteBitDouble(i * 0.25);
    w.Write3BitDouble(math::XYZ(i, 1.0, i * -0.5));
    w.Write2BitDoubleWithDefault(math::XY(i + 0.5, 2.0), math::XY(i, 2.0));
    w.WriteRawDouble(i * 1e-3);
    w.HandleReference(document::DwgReferenceType::SoftPointer, static_cast<uint64_t>(i) * 31);
    w.WriteCmColor(document::Color(static_cast<int16_t>(i % 256)));
    w.WriteVariableText("LAYER-12");
}

// At least `target` bytes of groups written from one bit off the byte boundary; the number of
// groups goes to `groups`.
inline std::vector<uint8_t> WriteMixedCodes(int64_t target, int &groups)
{
    auto stream = std::make_shared<io::MemoryStream>();
    auto w = dwg::DwgStreamWriterBase::GetStreamWriter(document::ACadVersion::AC1018, stream, nullptr);
    w->WriteBit(true);
    groups = 0;
    while (w->PositionInBits() < target * 8)
        WriteGroup(*w, groups++);
    w->WriteSpearShift();
    return stream->ToArray();
}

} // namespace ostrel::bench
