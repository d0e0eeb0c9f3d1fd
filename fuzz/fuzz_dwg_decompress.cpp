// The two DWG decompressors and the Reed-Solomon de-interleaving over arbitrary bytes. Byte 0
// picks the routine, bytes 1-2 the output size; the rest is the data. Damaged data may fail
// only with the library's own exception, within the output size.
#include "dwg/dwg_lz77.h"
#include "dwg/dwg_reader.h"
#include "io/cad_exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t which = data[0] % 3;
    const size_t outSize = size_t(data[1]) | size_t(data[2]) << 8;
    const uint8_t *src = data + 3;
    const size_t n = size - 3;
    try {
        if (which == 0) {
            std::vector<uint8_t> out;
            DwgLZ77AC18Decompressor::DecompressBytes(src, n, out, outSize);
            if (out.size() > outSize)
                __builtin_trap();
        } else if (which == 1) {
            std::vector<uint8_t> out(outSize);
            DwgLZ77AC21Decompressor::Decompress(src, 0, n, out.data(), out.size());
        } else {
            const int factor = 1 + data[1] % 8;
            const int block = 1 + data[2] % 255;
            std::vector<uint8_t> out(static_cast<size_t>(factor) * static_cast<size_t>(block));
            DwgReader::ReedSolomonDecoding(src, n, out.data(), out.size(), factor, block);
        }
    } catch (const CadException &) {
    }
    return 0;
}
