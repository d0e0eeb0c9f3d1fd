// Cross-checks against python3-ezdxf and Python's codecs, run as outside references.
#include "io/encoding.h"
#include "io/strings.h"
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::math;

namespace {

// Runs a Python script and returns its standard output; empty when Python or ezdxf is missing.
std::string RunPython(const std::string &script)
{
    // mkstemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/ostrel_py_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // The stream takes over the descriptor, so fclose closes both. It also flushes the script,
    // which must be on disk before Python starts.
    FILE *f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    // Error output is discarded and the exit status is not looked at, so a failed import shows up
    // to the callers as empty output.
    const std::string cmd = std::string("/usr/bin/python3 ") + path + " 2>/dev/null";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // The buffer is not null-terminated, so the byte count from fread decides how much is
        // appended.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

} // namespace

TEST(CrossCheck, ArbitraryAxisMatchesEzdxf)
{
    // The rule switches its helper axis where |X| and |Y| of the unit normal are both under 1/64 =
    // 0.015625. The normals with 0.0156 and 0.015624 fall just below that limit and 0.02 falls
    // above it.
    const std::vector<XYZ> normals = {
        {0, 0, 1},        {0, 0, -1},      {1, 0, 0},        {0, 1, 0},        {-1, -1, -1},
        {0.01, 0, 1},     {0.02, 0, 1},    {0.0156, 0, 1},   {0.015624, 0.015624, 1},
        {0.3, -0.4, 0.5}, {-0.7, 0.1, -0.2}, {0, -1, 0},     {1e-3, -2e-3, -1},
    };
    std::ostringstream script;
    // Seventeen digits let Python parse the very same doubles, which matters for the normals close
    // to the limit.
    script.precision(17);
    script << "from ezdxf.math import OCS\n";
    for (const XYZ &n : normals)
        script << "o = OCS((" << n.X << "," << n.Y << "," << n.Z << "))\n"
               << "print(*o.ux, *o.uy, *o.uz)\n";
    const std::string out = RunPython(script.str());
    if (out.empty())
        FAIL() << "python3-ezdxf is not available";
    std::istringstream in(out);
    for (const XYZ &n : normals) {
        double v[9];
        for (double &x : v)
            ASSERT_TRUE(in >> x) << n.ToString();
        const Matrix4 m = Matrix4::GetArbitraryAxis(n);
        const Matrix3 w = Matrix3::ArbitraryAxis(n);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                // Python prints the X, Y and Z axes one after the other, so c picks the axis and r
                // its component. For c = 1 and r = 2 this is v[5], the Z of the Y axis.
                EXPECT_NEAR(m(c, r), v[3 * c + r], 1e-12) << n.ToString() << " column " << c;
                // Matrix3 holds the same axes as rows.
                EXPECT_NEAR(w(c, r), v[3 * c + r], 1e-12) << n.ToString() << " row " << c;
            }
    }
}

TEST(CrossCheck, CodePagesMatchPythonCodecs)
{
    // Every byte of each code page decodes as Python decodes it (undefined bytes as U+FFFD).
    const int pages[] = {1250, 1251, 1253, 1254, 437, 850, 866, 28595, 20866};
    std::ostringstream script;
    script << "import sys\n";
    for (int cp : pages) {
        // Python names these two codecs differently; the other pages are "cp" followed by the
        // number.
        const char *name = cp == 28595 ? "iso8859_5" : cp == 20866 ? "koi8_r" : nullptr;
        // Prints one unbroken hex word per page, so a single >> reads it. These are single-byte
        // pages, so the position of a character equals its byte value.
        script << "print(bytes(range(256)).decode('" << (name ? name : ("cp" + std::to_string(cp)))
               << "', errors='replace').encode('utf-16-le').hex())\n";
    }
    const std::string out = RunPython(script.str());
    if (out.empty())
        FAIL() << "python3 is not available";
    std::istringstream in(out);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    for (int cp : pages) {
        std::string hex;
        ASSERT_TRUE(in >> hex) << cp;
        std::u16string expected;
        // Four hex digits make one UTF-16 unit, low byte first: "ac20" becomes 0xAC | 0x20 << 8 =
        // 0x20AC.
        for (size_t i = 0; i + 3 < hex.size(); i += 4)
            expected.push_back(static_cast<char16_t>(std::stoi(hex.substr(i, 2), nullptr, 16) |
                                                     std::stoi(hex.substr(i + 2, 2), nullptr, 16) << 8));
        const auto e = io::Encoding::GetEncoding(cp);
        const std::u16string got = io::Utf8ToUtf16(e->GetString(all));
        // Stops on a length mismatch, because the loops below use one index for both strings.
        ASSERT_EQ(got.size(), expected.size()) << cp;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(int(got[i]), int(expected[i])) << "code page " << cp << " byte " << i;
        // Defined characters encode back to their bytes.
        for (int b = 0; b < 256; ++b) {
            // Undefined bytes share U+FFFD, so that character cannot lead back to one particular
            // byte.
            if (expected[b] == 0xFFFD)
                continue;
            const std::string ch = io::Utf16ToUtf8(std::u16string(1, expected[b]));
            EXPECT_EQ(e->GetBytes(ch), std::vector<uint8_t>{static_cast<uint8_t>(b)})
                << "code page " << cp << " byte " << b;
        }
    }
}
