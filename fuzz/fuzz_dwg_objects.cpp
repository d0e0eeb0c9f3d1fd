// The object reader over an arbitrary objects section and object map, with Failsafe on and off,
// then the document build. Byte 0 picks the version, Failsafe and reading ahead on threads,
// bytes 1-2 the number of map entries (four bytes each: handle and offset, little-endian), the
// rest is the section. A damaged section may fail only with the library's own exception.
#include "document/cad_document.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_stream_reader.h"
#include "io/cad_exception.h"
#include "io/encoding.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                            ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                            ACadVersion::AC1027, ACadVersion::AC1032};
    if (size < 3)
        return 0;
    const ACadVersion version = kVersions[data[0] & 7];
    const bool failsafe = (data[0] & 8) != 0;
    // Bit 4: the entity records are read ahead on helper threads.
    static const size_t readAheadDefault = DwgObjectReader::ReadAheadMinimum();
    DwgObjectReader::SetReadAheadMinimum(data[0] & 16 ? 0 : readAheadDefault);
    size_t entries = (data[1] | data[2] << 8) & 0xFF;
    size_t at = 3;
    std::map<uint64_t, int64_t> map;
    std::deque<uint64_t> start;
    for (; entries > 0 && at + 4 <= size; --entries, at += 4) {
        const uint64_t handle = data[at] | data[at + 1] << 8;
        map[handle] = data[at + 2] | data[at + 3] << 8;
        if (start.size() < 4)
            start.push_back(handle);
    }
    try {
        auto document = std::make_shared<document::CadDocument>(false);
        DwgReaderConfiguration configuration;
        configuration.Failsafe = failsafe;
        DwgDocumentBuilder builder(version, *document, configuration);
        auto section = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(data + at, data + size), false);
        DwgObjectReader reader(version, builder,
                               DwgStreamReaderBase::GetStreamHandler(version, section, io::TextEncoding::Windows1252()),
                               start, map, document->Classes());
        reader.Read();
        builder.BuildDocument();
    } catch (const CadException &) {
    }
    return 0;
}
