// The DWG bit reader over arbitrary bytes. The input is a small program: byte 0 picks the
// version family, byte 1 the number n of operations, the next n bytes the codes to read; the
// rest is the bit data. Reads may fail only with the library's own exception.
#include "dwg/dwg_stream_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;

namespace {

// The entry point picks an entry with byte 0 modulo a literal 8, so that number must change
// together with the length of this table.
const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                 ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                 ACadVersion::AC1027, ACadVersion::AC1032};

// Runs one read per call. The remainder makes every byte a valid code: 40 gives 40 % 34 = 6, a
// ReadBitShort. A new case must raise the 34 too, and doing so remaps existing inputs.
void Run(IDwgStreamReader &r, uint8_t op)
{
    // Volatile forces each result to be stored, so the compiler cannot drop the conversion to
    // double as unused.
    volatile double sink = 0;
    switch (op % 34) {
    case 0: sink = r.ReadBit(); break;
    case 1: sink = r.Read2Bits(); break;
    case 2: sink = r.ReadByte(); break;
    case 3: sink = r.ReadShort(); break;
    case 4: sink = r.ReadInt(); break;
    case 5: sink = r.ReadDouble(); break;
    case 6: sink = r.ReadBitShort(); break;
    case 7: sink = r.ReadBitLong(); break;
    case 8: sink = static_cast<double>(r.ReadBitLongLong()); break;
    case 9: sink = r.ReadBitDouble(); break;
    case 10: sink = r.Read3BitDouble().X; break;
    case 11: sink = r.ReadBitDoubleWithDefault(1.0); break;
    case 12: sink = r.Read2BitDoubleWithDefault(math::XY(3, 4)).Y; break;
    case 13: sink = static_cast<double>(r.ReadModularChar()); break;
    case 14: sink = static_cast<double>(r.ReadSignedModularChar()); break;
    case 15: sink = r.ReadModularShort(); break;
    case 16: sink = static_cast<double>(r.HandleReference(0x1234)); break;
    case 17: sink = static_cast<double>(r.ReadVariableText().size()); break;
    case 18: sink = static_cast<double>(r.ReadTextUnicode().size()); break;
    case 19: sink = r.ReadCmColor().Index(); break;
    case 20: {
        document::Transparency t;
        bool book;
        sink = r.ReadEnColor(t, book).Index() + t.Value();
        break;
    }
    case 21: sink = r.ReadBitExtrusion().Z; break;
    case 22: sink = r.ReadBitThickness(); break;
    case 23: sink = static_cast<int>(r.ReadObjectType()); break;
    case 24: sink = r.ReadDateTime().Year; break;
    case 25: sink = r.Read8BitJulianDate().Day; break;
    case 26: sink = static_cast<double>(r.ReadTimeSpan().Days); break;
    // The length comes from the bit data itself, so one operation asks for at most 255 bytes.
    case 27: sink = static_cast<double>(r.ReadBytes(r.ReadByte()).size()); break;
    case 28: sink = r.ResetShift(); break;
    case 29: r.Advance(r.ReadByte() % 16); break;
    case 30: r.AdvanceByte(); break;
    // May jump backwards and read the same bits again; the run still ends, because the operation
    // count is fixed beforehand.
    case 31: r.SetPositionInBits(r.ReadByte()); break;
    // The mask clears the sign bit, keeping the position within 0 to 32767.
    case 32: sink = static_cast<double>(r.SetPositionByFlag(r.ReadShort() & 0x7FFF)); break;
    // Only remainder 33 arrives here.
    default: sink = r.ReadColorByIndex().Index(); break;
    }
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const ACadVersion version = kVersions[data[0] % 8];
    const size_t n = data[1];
    // Keeps the unsigned size - 2 - n below from wrapping. With size 10 and n 3, the codes are
    // bytes 2 to 4 and the stream gets the last 5 bytes; size 5 leaves it empty.
    if (size < 2 + n)
        return 0;
    const uint8_t *ops = data + 2;
    auto stream = std::make_shared<io::MemoryStream>(data + 2 + n, size - 2 - n);
    auto reader = DwgStreamReaderBase::GetStreamHandler(version, stream, io::TextEncoding::Windows1252());
    for (size_t i = 0; i < n; ++i) {
        // The try sits inside the loop so that one refusal does not end the program of reads. Any
        // other exception type escapes and is reported as a crash.
        try {
            Run(*reader, ops[i]);
        } catch (const CadException &) {
            // A refused read leaves the reader usable; go on with the next code.
        }
    }
    return 0;
}
