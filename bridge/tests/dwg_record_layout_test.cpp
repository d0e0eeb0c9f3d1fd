// Records the outside DWG reader cannot check, decoded from the written file's bits by a decoder
// of the test's own: a MESH (made by python3-ezdxf) at 2010 and later carries its fields in
// the order and codes the format stores, and a multileader's text is an 8-bit code-page text
// before 2007 and a UTF-16 one from 2007 on.
#include "document/block_record.h"
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_section_io.h"
#include "entities/mesh.h"
#include "entities/multileader.h"
#include "exports_support.h"
#include "ezdxf_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// Reads the bit codes B, BS, BL, BD and RC at any bit position; past the end fails.
class Bits {
public:
    explicit Bits(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    size_t size() const { return bytes_.size() * 8; }

    struct Cursor {
        const Bits &bits;
        size_t at;
        bool ok = true;
        unsigned Bit()
        {
            if (at >= bits.size()) {
                ok = false;
                return 0;
            }
            const unsigned b = (bits.bytes_[at / 8] >> (7 - at % 8)) & 1;
            ++at;
            return b;
        }
        uint64_t Raw(int bytes)
        {
            uint64_t v = 0;
            for (int i = 0; i < bytes; ++i) {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k) byte = byte << 1 | Bit();
                v |= uint64_t(byte) << (8 * i);
            }
            return v;
        }
        unsigned Code() { return Bit() << 1 | Bit(); }
        int32_t BS()
        {
            switch (Code()) {
            case 0: return static_cast<int16_t>(Raw(2));
            case 1: return static_cast<int32_t>(Raw(1));
            case 2: return 0;
            default: return 256;
            }
        }
        int64_t BL()
        {
            switch (Code()) {
            case 0: return static_cast<int32_t>(Raw(4));
            case 1: return static_cast<int64_t>(Raw(1));
            case 2: return 0;
            default: ok = false; return 0;
            }
        }
        double BD()
        {
            switch (Code()) {
            case 0: {
                const uint64_t raw = Raw(8);
                double d;
                std::memcpy(&d, &raw, 8);
                return d;
            }
            case 1: return 1.0;
            case 2: return 0.0;
            default: ok = false; return 0;
            }
        }
    };
    Cursor At(size_t bit) const { return Cursor{*this, bit}; }

private:
    const std::vector<uint8_t> &bytes_;
};

struct MeshFields {
    int version;
    bool blend;
    int level;
    std::vector<math::XYZ> vertices;
    std::vector<std::vector<int>> faces;
    std::vector<std::pair<int, int>> edges;
    std::vector<double> creases;
};

// The MESH body as the format stores it, read at the bit position: version BS, blend crease B,
// level BL, vertex count BL and 3BD each, face list size BL and the faces (BL size, BL
// indices), edge count BL and BL pairs, crease count BL and BD each, override count BL 0.
bool MeshAt(const Bits &bits, size_t at, const MeshFields &m)
{
    auto c = bits.At(at);
    if (c.BS() != m.version || c.Bit() != unsigned(m.blend) || c.BL() != m.level) return false;
    if (c.BL() != int64_t(m.vertices.size())) return false;
    for (const auto &v : m.vertices)
        if (c.BD() != v.X || c.BD() != v.Y || c.BD() != v.Z) return false;
    int64_t size = 0;
    for (const auto &f : m.faces) size += int64_t(f.size()) + 1;
    if (c.BL() != size) return false;
    for (const auto &f : m.faces) {
        if (c.BL() != int64_t(f.size())) return false;
        for (int i : f)
            if (c.BL() != i) return false;
    }
    if (c.BL() != int64_t(m.edges.size())) return false;
    for (const auto &[s, e] : m.edges)
        if (c.BL() != s || c.BL() != e) return false;
    if (c.BL() != int64_t(m.creases.size())) return false;
    for (double crease : m.creases)
        if (c.BD() != crease) return false;
    return c.BL() == 0 && c.ok;
}

// Bit positions where a T of the text's bytes stands: BS count, then the bytes; with `wide` the
// count is of UTF-16 code units and each is two bytes.
size_t TextsAt(const Bits &bits, const std::string &bytes, bool wide)
{
    const int32_t count = static_cast<int32_t>(wide ? bytes.size() / 2 : bytes.size());
    size_t found = 0;
    for (size_t at = 0; at + 10 + bytes.size() * 8 <= bits.size(); ++at) {
        auto c = bits.At(at);
        if (c.BS() != count) continue;
        bool same = true;
        for (size_t i = 0; same && i < bytes.size(); ++i) same = c.Raw(1) == uint8_t(bytes[i]);
        found += same;
    }
    return found;
}

std::vector<uint8_t> FileBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The bytes that hold the object records: the whole file before R2004, else the objects section.
std::vector<uint8_t> ObjectBytes(const std::string &path)
{
    dwg::DwgReader reader(path);
    if (reader.FileHeader().AcadVersion < document::ACadVersion::AC1018) return FileBytes(path);
    auto section = reader.GetSectionBuffer(dwg::DwgSectionDefinition::AcDbObjects);
    return section ? section->ToArray() : std::vector<uint8_t>{};
}

struct Scratch {
    fs::path dir = fs::path(testing::TempDir()) / ("dwg_record_layout_" + std::to_string(getpid()));
    Scratch()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string operator/(const std::string &name) const { return (dir / name).string(); }
};

int Convert(const std::string &in, const std::string &out, int version, std::string &reply)
{
    exports_test::Library library;
    auto convert = library.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    if (!convert) {
        reply = "kv_ostrel_convert_options not found";
        return -1;
    }
    char text[4096] = {};
    const int rc = convert(in.c_str(), out.c_str(), version, 0, 0, text, sizeof text);
    reply = text;
    return rc;
}

} // namespace

TEST(DwgRecordLayout, MeshOfEzdxfIsStoredFieldByField)
{
    const Scratch dir;
    const std::string dxf = dir / "mesh.dxf";
    const std::string made = ostrel_test::runPython(
        "import ezdxf\n"
        "doc = ezdxf.new('R2018')\n"
        "mesh = doc.modelspace().add_mesh()\n"
        "mesh.dxf.blend_crease = 1\n"
        "mesh.dxf.subdivision_levels = 3\n"
        "with mesh.edit_data() as d:\n"
        "    d.vertices = [(0, 0, 0), (1.5, 0, 0), (1.5, 2.25, 0.5), (0, 2.25, 1), (300, -0.125, 7)]\n"
        "    d.faces = [(0, 1, 2), (0, 2, 3), (1, 4, 2, 0)]\n"
        "    d.edges = [(0, 1), (1, 2), (2, 0), (2, 4)]\n"
        "    d.edge_crease_values = [0.0, 0.75, 1.0, 260.5]\n"
        "doc.saveas(r'" + dxf + "')\n"
        "print('made')\n");
    ASSERT_EQ(made, "made\n") << "python3-ezdxf";
    const MeshFields expected{2,
                              true,
                              3,
                              {{0, 0, 0}, {1.5, 0, 0}, {1.5, 2.25, 0.5}, {0, 2.25, 1}, {300, -0.125, 7}},
                              {{0, 1, 2}, {0, 2, 3}, {1, 4, 2, 0}},
                              {{0, 1}, {1, 2}, {2, 0}, {2, 4}},
                              {0.0, 0.75, 1.0, 260.5}};
    for (int version : {1024, 1027, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = dir / ("mesh" + std::to_string(version) + ".dwg");
        std::string reply;
        ASSERT_EQ(Convert(dxf, dwg, version, reply), 0) << reply;
        // Exactly one place in the objects holds the body as the format stores it.
        const std::vector<uint8_t> bytes = ObjectBytes(dwg);
        ASSERT_FALSE(bytes.empty());
        const Bits bits(bytes);
        size_t found = 0;
        for (size_t at = 0; at < bits.size(); ++at) found += MeshAt(bits, at, expected);
        EXPECT_EQ(found, 1u);
        // Our reader reads the same fields.
        const auto doc = dwg::DwgReader::Read(dwg);
        std::shared_ptr<entities::Mesh> mesh;
        for (const auto &e : doc->ModelSpace()->Entities().Elements())
            if ((mesh = std::dynamic_pointer_cast<entities::Mesh>(e))) break;
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->Version(), expected.version);
        EXPECT_EQ(mesh->BlendCrease(), expected.blend);
        EXPECT_EQ(mesh->SubdivisionLevel(), expected.level);
        ASSERT_EQ(mesh->Vertices().size(), expected.vertices.size());
        for (size_t i = 0; i < expected.vertices.size(); ++i) EXPECT_EQ(mesh->Vertices()[i], expected.vertices[i]);
        ASSERT_EQ(mesh->Faces().size(), expected.faces.size());
        for (size_t i = 0; i < expected.faces.size(); ++i)
            EXPECT_EQ(std::vector<int>(mesh->Faces()[i].begin(), mesh->Faces()[i].end()), expected.faces[i]);
        ASSERT_EQ(mesh->Edges().size(), expected.edges.size());
        for (size_t i = 0; i < expected.edges.size(); ++i) {
            EXPECT_EQ(mesh->Edges()[i].Start, expected.edges[i].first);
            EXPECT_EQ(mesh->Edges()[i].End, expected.edges[i].second);
            EXPECT_EQ(mesh->Edges()[i].Crease, expected.creases[i]);
        }
    }
}

TEST(DwgRecordLayout, MultileaderTextIsCodePageBefore2007AndUtf16After)
{
    const Scratch dir;
    const std::string source = ostrel_test::SharedFolder("faults") + "dwg_multileader_text.dxf";
    // "ML Grüße" in Windows-1252 and in UTF-16 little-endian.
    const std::string narrow = "ML Gr\xFC\xDF" "e";
    std::string wide;
    for (char ch : narrow) wide += {ch, '\0'};
    for (int version : {1015, 1018, 1024, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = dir / ("mleader" + std::to_string(version) + ".dwg");
        std::string reply;
        ASSERT_EQ(Convert(source, dwg, version, reply), 0) << reply;
        const std::vector<uint8_t> bytes = ObjectBytes(dwg);
        ASSERT_FALSE(bytes.empty());
        const Bits bits(bytes);
        const bool unicode = version >= 1021;
        EXPECT_EQ(TextsAt(bits, narrow, false), unicode ? 0u : 1u);
        EXPECT_EQ(TextsAt(bits, wide, true), unicode ? 1u : 0u);
        const auto doc = dwg::DwgReader::Read(dwg);
        std::shared_ptr<entities::MultiLeader> leader;
        for (const auto &e : doc->ModelSpace()->Entities().Elements())
            if ((leader = std::dynamic_pointer_cast<entities::MultiLeader>(e))) break;
        ASSERT_TRUE(leader);
        EXPECT_EQ(leader->ContextData()->TextLabel().value_or(""), "ML Grüße");
    }
}
