// Dumps what the library makes of a DXF or DWG file (by its extension), to compare two builds of
// the library:
//   ostrel_dxf_dump FILE
// prints the notifications of the read, every object (handle, class, owner), then the document
// written back as ASCII DXF, and a checksum of it written as binary DXF; both writes are made
// twice, since a second write of one document takes other paths (image reactors made anew).
// The save dates and GUIDs are fixed before writing, so only the library's work differs.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/stream.h"

using namespace ostrel;

namespace {

std::vector<uint8_t> write(const std::shared_ptr<document::CadDocument> &doc, bool binary)
{
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfWriter::Write(stream, doc, binary, nullptr, [](const void *, const io::NotificationEventArgs &e) {
        std::printf("write notification %d: %s\n", int(e.GetNotificationType()), e.Message().c_str());
    });
    return stream->ToArray();
}

uint64_t fnv(const std::vector<uint8_t> &bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel_dxf_dump FILE\n");
        return 2;
    }
    std::shared_ptr<document::CadDocument> doc;
    try {
        const auto notify = [](const void *, const io::NotificationEventArgs &e) {
            std::printf("read notification %d: %s\n", int(e.GetNotificationType()), e.Message().c_str());
        };
        const std::string path = argv[1];
        const bool dwg = path.size() > 4 && (path.ends_with(".dwg") || path.ends_with(".DWG"));
        if (dwg) {
            doc = dwg::DwgReader::Read(path, dwg::DwgReaderConfiguration(), notify);
        } else {
            dxf::DxfReaderConfiguration configuration;
            doc = dxf::DxfReader::Read(path, &configuration, notify);
        }
    } catch (const std::exception &e) {
        std::printf("read failed: %s\n", e.what());
        return 0;
    }
    for (const auto &object : doc->Objects()) {
        const auto *owner = object->Owner();
        std::printf("%" PRIX64 " %s owner %" PRIX64 "\n", object->Handle(), object->QualifiedName().c_str(),
                    owner ? owner->Handle() : uint64_t(0));
    }
    auto &header = *doc->Header();
    const document::CadDateTime date{2000, 1, 2, 3, 4, 5, 6};
    header.SetCreateDateTime(date);
    header.SetUpdateDateTime(date);
    header.SetUniversalCreateDateTime(date);
    header.SetUniversalUpdateDateTime(date);
    header.SetFingerPrintGuid("{00000000-0000-0000-0000-000000000001}");
    header.SetVersionGuid("{00000000-0000-0000-0000-000000000002}");
    try {
        for (int pass = 0; pass < 2; ++pass) {
            const auto ascii = write(doc, false);
            const auto binary = write(doc, true);
            std::printf("pass %d: ascii %zu bytes %016" PRIx64 ", binary %zu bytes %016" PRIx64 "\n", pass,
                        ascii.size(), fnv(ascii), binary.size(), fnv(binary));
            if (pass == 1) std::fwrite(ascii.data(), 1, ascii.size(), stdout);
        }
    } catch (const std::exception &e) {
        std::printf("write failed: %s\n", e.what());
    }
    return 0;
}
