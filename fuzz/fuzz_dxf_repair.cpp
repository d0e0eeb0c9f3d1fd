// The check and rewrite of written DXF on arbitrary bytes: the first byte chooses binary or ASCII,
// a sentinel in front, and a document (AC1018 without entities, or AC1032 with a line and a
// polyline carrying extended data); the rest is the file. Refusals are expected, crashes are not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/extended_data.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "exports/binary_dxf_repair.h"
#include "io/cad_exception.h"

using namespace ostrel;

namespace {

// A line under handle 2F and a polyline with extended data of "A" under 30.
std::shared_ptr<document::CadDocument> WithEntities(std::shared_ptr<document::CadDocument> doc)
{
    auto line = std::make_shared<entities::Line>();
    line->SetHandle(0x2F);
    doc->ModelSpace()->Entities().Add(line);
    auto polyline = std::make_shared<entities::Polyline2D>();
    polyline->SetHandle(0x30);
    polyline->ExtendedData().Add("A", document::ExtendedData({std::make_shared<document::ExtendedDataString>("x")}));
    doc->ModelSpace()->Entities().Add(polyline);
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    static const std::string dir = [] {
        char name[] = "/tmp/ostrel_fuzz_repair_XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    const std::string path = dir + "/case.dxf";
    const bool binary = data[0] & 1;
    static auto legacy = std::make_shared<document::CadDocument>(document::ACadVersion::AC1018);
    static auto current = WithEntities(std::make_shared<document::CadDocument>(document::ACadVersion::AC1032));
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::string bytes;
    if (binary && (data[0] & 2)) bytes.assign(exports::BinaryDxfRepair::kSentinel, exports::BinaryDxfRepair::kSentinelSize);
    bytes.append(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    try {
        exports::BinaryDxfRepair::Normalize(path, (data[0] & 4) ? *legacy : *current, binary);
    } catch (const CadException &) {
    }
    std::remove(path.c_str());
    return 0;
}
