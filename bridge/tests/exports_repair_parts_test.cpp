// The check of a large file, ASCII or binary, scans it in parts on several threads: the same
// answer as a scan of the whole file, whatever lies in a later part (changes, faults, a line too
// few, bytes that look like the start of a record inside a value).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "dxf_writer_support.h"
#include "exception_support.h"
#include "exports/binary_dxf_repair.h"

using namespace ostrel;
using namespace ostrel::exports;

namespace {

// About 10 MB: the ENTITIES section of 120,000 lines with handles 100, 101, ...
std::string LargeFile()
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    char handle[20];
    for (unsigned i = 0; i < 120000; ++i) {
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        s += "0\nLINE\n5\n";
        s += handle;
        s += "\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n1.5\n20\n2.5\n30\n0\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

// The file with every code line right-aligned in three places.
std::string Padded(const std::string &text)
{
    std::string out;
    bool code = true;
    for (size_t at = 0; at < text.size();) {
        const size_t lf = text.find('\n', at);
        if (lf == std::string::npos) break;
        const std::string line = text.substr(at, lf - at);
        if (code && line.size() < 3) out.append(3 - line.size(), ' ');
        out += line + "\n";
        code = !code;
        at = lf + 1;
    }
    return out;
}

// The text with `from`, found after 70 % of it, replaced by `to`.
std::string Late(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from, text.size() / 10 * 7);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A binary group: the code in two bytes and the value bytes as given.
std::string Bin(int code, const std::string &value)
{
    std::string s;
    s.push_back((char)(code & 0xFF));
    s.push_back((char)(code >> 8));
    return s + value;
}
std::string BinText(int code, const std::string &text) { return Bin(code, text + std::string(1, '\0')); }

// About 11 MB in binary: the same lines, each with a chunk of `chunk`'s bytes.
std::string LargeBinaryFile(const std::string &chunk)
{
    std::string s(BinaryDxfRepair::kSentinel, BinaryDxfRepair::kSentinelSize);
    s += BinText(0, "SECTION") + BinText(2, "ENTITIES");
    char handle[20];
    const std::string point = Bin(10, std::string(8, '\0')) + Bin(20, std::string(8, '\0')) + Bin(30, std::string(8, '\0'));
    for (unsigned i = 0; i < 120000; ++i) {
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        s += BinText(0, "LINE") + BinText(5, handle) + BinText(330, "1F") + BinText(100, "AcDbEntity") + BinText(8, "0") +
             BinText(100, "AcDbLine") + point + Bin(70, std::string(2, '\0')) +
             Bin(310, std::string(1, (char)chunk.size()) + chunk);
    }
    return s + BinText(0, "ENDSEC") + BinText(0, "EOF");
}

} // namespace

TEST(RepairParts, LargeBinaryFileAnswersAsScannedWhole)
{
    const std::string plain = LargeBinaryFile("ab");
    ASSERT_GT(plain.size(), size_t(8) << 20);
    // Chunks that hold what looks like a record and its first groups.
    const std::string fake = std::string("\0\0LINE\0", 7) + BinText(5, "1F") + BinText(8, "0") + BinText(100, "AcDbLine");
    const std::string faked = LargeBinaryFile(fake);
    const std::string late = BinText(5, "1A000");
    struct Case {
        const char *name;
        std::string bytes;
        document::ACadVersion version;
        std::string normal; // the normalised form when it differs
        std::string error;  // the refusal
    } cases[] = {
        {"normal form", plain, document::ACadVersion::AC1032, "", ""},
        {"records inside values", faked, document::ACadVersion::AC1032, "", ""},
        {"text past ASCII before AC1021", Late(plain, BinText(8, "0"), BinText(8, "\xC3\xA9")),
         document::ACadVersion::AC1018, Late(plain, BinText(8, "0"), BinText(8, "\\U+00E9")), ""},
        {"bad UTF-8", Late(plain, BinText(8, "0"), BinText(8, "\xFF")), document::ACadVersion::AC1032, "",
         "Unable to translate bytes [FF] at index " +
             std::to_string(Late(plain, BinText(8, "0"), BinText(8, "\xFF")).find('\xFF')) + " from UTF-8 to Unicode."},
        {"duplicate handle", Late(plain, late, BinText(5, "100")), document::ACadVersion::AC1032, "",
         "An item with the same key has already been added. Key: 100"},
        {"group 1072", Late(plain, BinText(8, "0"), Bin(1072, "abcd")), document::ACadVersion::AC1032, "",
         "Unsupported binary DXF group 1072; destination preserved."},
        {"unterminated text at the end", plain.substr(0, plain.size() - 1), document::ACadVersion::AC1032, "",
         "Unterminated binary DXF string."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = dxfw_test::NewDocument(c.version);
        std::string normalised;
        bool changed = false;
        const std::string message =
            test_support::messageOf([&] { changed = BinaryDxfRepair::Normalize(c.bytes, *doc, true, normalised); });
        EXPECT_EQ(message, c.error.empty() ? "(no error)" : c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(changed, !c.normal.empty());
        if (changed) {
            EXPECT_TRUE(normalised == c.normal) << normalised.size() << " bytes against " << c.normal.size();
        }
    }
}

TEST(RepairParts, LargeAsciiFileAnswersAsScannedWhole)
{
    const std::string base = LargeFile();
    ASSERT_GT(base.size(), size_t(8) << 20);
    const std::string late = "\n5\n1A000\n";
    struct Case {
        const char *name;
        std::string bytes;
        document::ACadVersion version;
        std::string normal;  // the normalised form when it differs
        std::string error;   // the refusal
    } cases[] = {
        {"normal form", base, document::ACadVersion::AC1032, "", ""},
        {"padded code", Late(base, "\n8\n0\n", "\n  8\n0\n"), document::ACadVersion::AC1032, base, ""},
        {"every code padded", Padded(base), document::ACadVersion::AC1032, base, ""},
        {"text past ASCII before AC1021", Late(base, "\n8\n0\n", "\n8\n\xC3\xA9\n"), document::ACadVersion::AC1018,
         Late(base, "\n8\n0\n", "\n8\n\\U+00E9\n"), ""},
        {"bad UTF-8", Late(base, "\n8\n0\n", "\n8\n\xFF\n"), document::ACadVersion::AC1032, "",
         "Unable to translate bytes [FF] at index " + std::to_string(Late(base, "\n8\n0\n", "\n8\n\xFF\n").find('\xFF')) +
             " from UTF-8 to Unicode."},
        {"duplicate handle", Late(base, late, "\n5\n100\n"), document::ACadVersion::AC1032, "",
         "An item with the same key has already been added. Key: 100"},
        {"duplicate handle with a leading zero",
         Late(Late(base, late, "\n5\n0100\n"), "\n5\n1A001\n", "\n5\n0100\n"), document::ACadVersion::AC1032, "",
         "An item with the same key has already been added. Key: 0100"},
        {"a line too few", Late(base, "\n100\nAcDbEntity\n", "\nAcDbEntity\n"), document::ACadVersion::AC1032, "",
         "Invalid ASCII DXF output."},
        {"code line of letters", Late(base, "\n100\nAcDbLine\n", "\nAcDbLine\n100\n"), document::ACadVersion::AC1032,
         "", "The input string 'AcDbLine' was not in a correct format."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = dxfw_test::NewDocument(c.version);
        std::string normalised;
        bool changed = false;
        const std::string message =
            test_support::messageOf([&] { changed = BinaryDxfRepair::Normalize(c.bytes, *doc, false, normalised); });
        EXPECT_EQ(message, c.error.empty() ? "(no error)" : c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(changed, !c.normal.empty());
        // Compared whole, without printing megabytes when they differ.
        if (changed) {
            EXPECT_TRUE(normalised == c.normal) << normalised.size() << " bytes against " << c.normal.size();
        }
    }
}

// A file that changes in several parts is rewritten in place as the parts' forms and its own
// bytes in order.
TEST(RepairParts, FileChangedInPartsIsRewrittenWhole)
{
    const std::string base = LargeFile();
    char path[] = "/tmp/ostrel_repair_parts_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The first half padded throughout, one code line late in the file.
    const size_t half = base.find("\n0\nLINE\n", base.size() / 2) + 1;
    const std::string bytes = Late(Padded(base.substr(0, half)) + base.substr(half), "\n8\n0\n", "\n  8\n0\n");
    std::ofstream(path, std::ios::binary) << bytes;
    BinaryDxfRepair::Normalize(path, *dxfw_test::NewDocument(), false);
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    std::remove(path);
    EXPECT_TRUE(got.str() == base) << got.str().size() << " bytes against " << base.size();
}
