// The generated DXF files of the editor's reading benchmarks: an ezdxf-written 2018 template
// with n LINEs (or a mix of kinds) put into its ENTITIES section.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>

namespace dxfbench {

// The WALLS layer and the MARK block are here because append_mixed writes records that name them;
// a rename has to be made in both places.
inline const char kTemplateScript[] =
    "import sys, ezdxf\n"
    "doc = ezdxf.new('R2018')\n"
    "doc.layers.add('WALLS', color=3)\n"
    "b = doc.blocks.new('MARK')\n"
    "b.add_line((0, 0), (1, 0))\n"
    "b.add_circle((0, 0), 0.5)\n"
    "doc.saveas(sys.argv[1])\n";

// A file that cannot be opened gives an empty string, the same as an empty file. make_file_with
// then finds no ENTITIES section in it and fails.
inline std::string read_all(const std::string &path)
{
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// The value after "\n<code>\n<value>" following position at, or empty.
inline std::string model_space_handle(const std::string &t)
{
    // Searches backwards from the first *Model_Space name for the nearest BLOCK_RECORD with its
    // handle (group 5) directly after it. The nearest one matters, because other block records may
    // stand earlier in the table. If either search fails, a fixed handle is returned.
    size_t p = t.find("\n*Model_Space\n");
    size_t r = t.rfind("BLOCK_RECORD\n  5\n", p);
    if (p == std::string::npos || r == std::string::npos)
        return "1F";
    size_t s = r + std::strlen("BLOCK_RECORD\n  5\n");
    return t.substr(s, t.find('\n', s) - s);
}

inline void append_line(std::string &o, unsigned long long h, const std::string &owner, double x, double y)
{
    // snprintf cuts a record that outgrows the buffer, and a cut record would spoil the groups
    // after it, so the buffer has to grow with the format.
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "  0\nLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n"
                  " 11\n%.6f\n 21\n%.6f\n 31\n0.0\n",
                  h, owner.c_str(), x, y, x + 10.123456, y + 3.5);
    o += buf;
}

inline void append_mixed(std::string &o, unsigned long long h, const std::string &owner, int i)
{
    char buf[1024];
    // Lays the entities out in rows of 1000, spaced 1.5 apart; the integer division picks the row.
    // For i = 2345, x is 345 * 1.5 = 517.5 and y is 2 * 1.5 = 3.
    double x = (i % 1000) * 1.5, y = (i / 1000) * 1.5;
    switch (i % 5) {
    case 0:
        // append_line has already added to o, so this case returns instead of reaching the shared
        // append of buf, which is unset here.
        append_line(o, h, owner, x, y);
        return;
    case 1:
        std::snprintf(buf, sizeof buf,
                      "  0\nCIRCLE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\nWALLS\n100\nAcDbCircle\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.75\n",
                      h, owner.c_str(), x, y);
        break;
    case 2:
        // An ARC takes its centre and radius from the AcDbCircle part and its angles, 10 to 200
        // degrees, from the AcDbArc part after it.
        std::snprintf(buf, sizeof buf,
                      "  0\nARC\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.5\n100\nAcDbArc\n 50\n10.0\n 51\n200.0\n",
                      h, owner.c_str(), x, y);
        break;
    case 3:
        // A closed unit square of four vertices. The bulge (group 42) follows the second vertex,
        // so it curves the edge from (x+1, y) to (x+1, y+1).
        std::snprintf(buf, sizeof buf,
                      "  0\nLWPOLYLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\nWALLS\n100\nAcDbPolyline\n 90\n4\n 70\n1\n"
                      " 10\n%.6f\n 20\n%.6f\n 10\n%.6f\n 20\n%.6f\n 42\n0.5\n 10\n%.6f\n 20\n%.6f\n 10\n%.6f\n 20\n%.6f\n",
                      h, owner.c_str(), x, y, x + 1, y, x + 1, y + 1, x, y + 1);
        break;
    default:
        std::snprintf(buf, sizeof buf,
                      "  0\nINSERT\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nMARK\n"
                      " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 50\n30.0\n",
                      h, owner.c_str(), x, y);
        break;
    }
    o += buf;
}

// Entities whose DXF groups the reader keeps: SPLINEs and MTEXTs (written back verbatim) and
// LINEs and CIRCLEs carrying xdata, in turn.
inline void append_kept(std::string &o, unsigned long long h, const std::string &owner, int i)
{
    char buf[1024];
    double x = (i % 1000) * 1.5, y = (i / 1000) * 1.5;
    // BM_MoveOneKept relies on this order: it finds a record of a kind at a multiple of four plus
    // the kind's number, so cases must not be swapped or added without changing it.
    switch (i % 4) {
    case 0:
        // Degree 3 with four control points needs 4 + 3 + 1 = 8 knots; four zeros and four ones
        // make the curve start and end on its outer control points.
        std::snprintf(buf, sizeof buf,
                      "  0\nSPLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n8\n 71\n3\n"
                      " 72\n8\n 73\n4\n 74\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n1\n 40\n1\n 40\n1\n 40\n1\n"
                      " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n"
                      " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n",
                      h, owner.c_str(), x, y, x + 0.4, y + 0.8, x + 0.8, y - 0.3, x + 1.2, y + 0.2);
        break;
    case 1:
        // The number sits inside an inline font group, so each MTEXT has formatted contents that
        // differ from the others'.
        std::snprintf(buf, sizeof buf,
                      "  0\nMTEXT\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.25\n 41\n4.0\n 71\n1\n  1\nRoom {\\fArial|b1;%d} north wall\n  7\nStandard\n",
                      h, owner.c_str(), x, y, i);
        break;
    case 2:
        // Extended data starts at group 1001 with the application name and has to follow the
        // entity's ordinary groups. The index in the string makes each record's data different.
        std::snprintf(buf, sizeof buf,
                      "  0\nLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n1001\nPLANNER\n1000\nwall-%d\n1040\n2.75\n1070\n3\n",
                      h, owner.c_str(), x, y, x + 1.0, y + 0.5, i);
        break;
    default:
        std::snprintf(buf, sizeof buf,
                      "  0\nCIRCLE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.3\n1001\nPLANNER\n1000\ncolumn-%d\n1071\n%d\n",
                      h, owner.c_str(), x, y, i, i);
        break;
    }
    o += buf;
}

using AppendEntity = void (*)(std::string &o, unsigned long long h, const std::string &owner, int i);

// Writes the file once per run; the template comes from ezdxf so that ezdxf reads it back. The
// file is written under a name of this process and renamed into place, so benchmarks running at
// the same time never read one half written.
inline bool make_file_with(const std::string &path, int count, AppendEntity append)
{
    char own[32];
    std::snprintf(own, sizeof own, ".%ld", (long)getpid());
    std::string tpl_path = path + own + ".template.dxf";
    std::string script = path + own + ".template.py";
    FILE *f = std::fopen(script.c_str(), "w");
    if (!f)
        return false;
    std::fputs(kTemplateScript, f);
    std::fclose(f);
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + tpl_path + "'";
    // Without python3 or ezdxf the command returns non-zero, and the function gives up before
    // anything is written at path.
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::string t = read_all(tpl_path);
    std::remove(tpl_path.c_str());
    std::remove(script.c_str());
    // The new records go just before the ENDSEC that closes ENTITIES, after anything the template
    // already has there. A missing section and a missing end both leave end at npos, so one test
    // covers them.
    size_t ent = t.find("ENTITIES\n");
    size_t end = ent == std::string::npos ? std::string::npos : t.find("  0\nENDSEC\n", ent);
    if (end == std::string::npos)
        return false;
    std::string owner = model_space_handle(t);
    std::string body;
    // 140 bytes an entity is only an estimate that saves repeated growth, about 70 MB for 500,000
    // entities; longer records still fit, as the string grows.
    body.reserve((size_t)count * 140);
    // Handles count up by one per entity from a start far above those of the small template, so
    // they do not collide with its own.
    unsigned long long h = 0x100000;
    for (int i = 0; i < count; ++i, ++h)
        append(body, h, owner, i);
    std::string out = t.substr(0, end) + body + t.substr(end);
    // Raise $HANDSEED above the new handles.
    size_t hs = out.find("$HANDSEED\n  5\n");
    if (hs != std::string::npos) {
        // After the loop h is already one past the last handle used. With 500,000 entities the
        // last is 17A11F, h is 17A120 and the seed becomes 17A121. Only the text up to the line
        // end is replaced, so the new value may be longer than the old.
        size_t s = hs + std::strlen("$HANDSEED\n  5\n");
        char seed[32];
        std::snprintf(seed, sizeof seed, "%llX", h + 1);
        out.replace(s, out.find('\n', s) - s, seed);
    }
    const std::string part = path + own + ".part";
    f = std::fopen(part.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that it runs even after a short write. It also flushes the last
    // buffered bytes, so a full disk may show only here.
    ok = std::fclose(f) == 0 && ok;
    // The part file lies in the same directory as path, so the rename stays on one file system and
    // replaces an older file in a single step.
    ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

inline bool make_file(const std::string &path, int count, bool mixed)
{
    // The cast gives the conditional a function pointer type, to which the captureless lambda then
    // converts.
    return make_file_with(path, count,
                          mixed ? AppendEntity(append_mixed)
                                : [](std::string &o, unsigned long long h, const std::string &owner, int i) {
                                      // Places the LINEs along a diagonal: i = 4 starts at (2, 1).
                                      append_line(o, h, owner, i * 0.5, i * 0.25);
                                  });
}

// The 500,000-LINE 2018 file of the reading benchmarks, written into /tmp; empty when it cannot
// be made (python3-ezdxf missing).
inline std::string lines_500k_path()
{
    // The file is generated anew on each call. fixture() in the DXF reading benchmark uses this
    // same path with the same contents.
    const std::string path = "/tmp/mirelkan-bench-lines-500k.dxf";
    return make_file(path, 500000, false) ? path : std::string();
}

}  // namespace dxfbench
