// Build-time font converter.
//
//   mirelkan_fontconv cxf INPUT.jhf OUTPUT.cxf NAME [--mono]
//       Converts a Hershey glyph file (one glyph per record, codes 32..126 in
//       file order) into a CXF stroke font with ASCII, Latin-1 (synthesised
//       from the ASCII glyphs plus drawn accents) and the diameter sign.
//       --mono gives every glyph the same advance (a fixed-pitch face).
//   mirelkan_fontconv ttf INPUT.ttf OUTPUT.ttf
//       Checks that INPUT is a TrueType/OpenType face and copies it.
//   mirelkan_fontconv bitmap INPUT.ttf OUTPUT.cpp
//       Renders code points 32..255 of INPUT in monochrome into 8 x 14 cells
//       (7 px wide, the rightmost column empty) and writes them as the C++
//       table kUiBitmapGlyphs[224][14] (bit 7 of a row byte is the leftmost
//       pixel). 127..159 become a hollow box; 32, 160 and 173 stay blank.
//
// Outputs are written to an exclusively created temporary name beside the
// destination and renamed over it only after a complete write.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

struct Pt {
  double x, y;
};
typedef std::vector<Pt> Stroke;

struct Glyph {
  std::vector<Stroke> strokes;
  double advance = 0;
};

// Hershey units: capitals span 21 units (y -12 .. 9, y down); CXF capitals are 9 units high.
constexpr double kScale = 9.0 / 21.0;
constexpr double kPi = 3.14159265358979323846;

bool fail(const char *fmt, const char *a, const char *b = "") {
  fprintf(stderr, "mirelkan_fontconv: ");
  fprintf(stderr, fmt, a, b);
  fprintf(stderr, "\n");
  return false;
}

bool read_file(const char *path, std::string &out) {
  FILE *f = fopen(path, "rb");
  if (!f) return fail("cannot open %s: %s", path, strerror(errno));
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !ferror(f);
  fclose(f);
  if (!ok) return fail("cannot read %s", path);
  return true;
}

bool write_atomic(const char *path, const std::string &data) {
  std::string tmp;
  int fd = -1;
  for (unsigned i = 0; i < 100 && fd < 0; i++) {
    tmp = std::string(path) + "." + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp";
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create a temporary file beside %s: %s", path, strerror(errno));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += (size_t)w;
  }
  bool ok = done == data.size();
  if (close(fd) != 0) ok = false;
  if (!ok || rename(tmp.c_str(), path) != 0) {
    unlink(tmp.c_str());
    return fail("cannot write %s%s", path, "; the existing file was preserved");
  }
  return true;
}

// Parses Hershey records. Records may continue over several lines.
bool parse_hershey(const std::string &text, const char *path, std::map<int, Glyph> &out) {
  std::vector<std::string> records;
  size_t pos = 0;
  std::string cur;
  long need = -1;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (need < 0) {
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (line.size() < 8) return fail("%s: malformed glyph record \"%s\"", path, line.c_str());
      char count[4] = {line[5], line[6], line[7], 0};
      char *end;
      long n = strtol(count, &end, 10);
      if (*end != 0 || n < 1 || n > 999) return fail("%s: malformed vertex count in \"%s\"", path, line.c_str());
      need = 8 + 2 * n;
      cur = line;
    } else {
      cur += line;
    }
    if ((long)cur.size() >= need) {
      records.push_back(cur.substr(0, (size_t)need));
      need = -1;
    }
  }
  if (need >= 0) return fail("%s: %s", path, "the last glyph record is cut short");
  if (records.size() < 95) return fail("%s: %s", path, "fewer than 95 glyphs (codes 32 to 126)");
  for (size_t i = 0; i < 95; i++) {
    const std::string &r = records[i];
    Glyph g;
    int left = r[8] - 'R', right = r[9] - 'R';
    if (right < left) return fail("%s: %s", path, "a glyph has a negative width");
    g.advance = (right - left) * kScale;
    Stroke s;
    for (size_t k = 10; k + 1 < r.size(); k += 2) {
      if (r[k] == ' ' && r[k + 1] == 'R') {
        if (s.size() >= 2) g.strokes.push_back(s);
        s.clear();
        continue;
      }
      int x = r[k] - 'R', y = r[k + 1] - 'R';
      s.push_back({(x - left) * kScale, (9 - y) * kScale});
    }
    if (s.size() >= 2) g.strokes.push_back(s);
    out[32 + (int)i] = g;
  }
  return true;
}

struct Box {
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  bool empty() const { return x0 > x1; }
  double cx() const { return empty() ? 0 : (x0 + x1) / 2; }
};

Box glyph_box(const Glyph &g) {
  Box b;
  for (const Stroke &s : g.strokes)
    for (const Pt &p : s) {
      b.x0 = std::min(b.x0, p.x);
      b.x1 = std::max(b.x1, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.y1 = std::max(b.y1, p.y);
    }
  return b;
}

// Adds `src` scaled by s about the origin and moved by (dx, dy).
void add_scaled(Glyph &dst, const Glyph &src, double s, double dx, double dy) {
  for (const Stroke &st : src.strokes) {
    Stroke o;
    for (const Pt &p : st) o.push_back({p.x * s + dx, p.y * s + dy});
    dst.strokes.push_back(o);
  }
}

void add_line(Glyph &g, double x0, double y0, double x1, double y1) {
  g.strokes.push_back({{x0, y0}, {x1, y1}});
}

void add_arc(Glyph &g, double cx, double cy, double rx, double ry, double a0, double a1, int n) {
  Stroke s;
  for (int i = 0; i <= n; i++) {
    double a = (a0 + (a1 - a0) * i / n) * kPi / 180;
    s.push_back({cx + rx * cos(a), cy + ry * sin(a)});
  }
  g.strokes.push_back(s);
}

void add_dot(Glyph &g, double x, double y) { add_arc(g, x, y, 0.3, 0.3, 0, 360, 8); }

enum Accent { kNone, kGrave, kAcute, kCirc, kTilde, kDiaer, kRing, kCedilla, kSlash, kMacron };

// Draws an accent centred on cx with its foot at y.
void add_accent(Glyph &g, Accent a, double cx, double y) {
  switch (a) {
  case kGrave: add_line(g, cx - 0.9, y + 1.8, cx + 0.7, y + 0.3); break;
  case kAcute: add_line(g, cx - 0.7, y + 0.3, cx + 0.9, y + 1.8); break;
  case kCirc: g.strokes.push_back({{cx - 1.3, y + 0.2}, {cx, y + 1.6}, {cx + 1.3, y + 0.2}}); break;
  case kTilde: {
    Stroke s;
    for (int i = 0; i <= 12; i++) {
      double t = i / 12.0;
      s.push_back({cx - 1.6 + 3.2 * t, y + 0.8 + 0.55 * sin(t * 2 * kPi)});
    }
    g.strokes.push_back(s);
    break;
  }
  case kDiaer: add_dot(g, cx - 1.1, y + 0.6); add_dot(g, cx + 1.1, y + 0.6); break;
  case kRing: add_arc(g, cx, y + 1.0, 0.9, 0.9, 0, 360, 16); break;
  case kCedilla: g.strokes.push_back({{cx, 0}, {cx, -0.9}, {cx + 0.8, -1.3}, {cx + 0.5, -2.0}, {cx - 0.6, -2.2}}); break;
  case kMacron: add_line(g, cx - 1.4, y + 0.8, cx + 1.4, y + 0.8); break;
  case kSlash: break;
  case kNone: break;
  }
}

class FontBuilder {
public:
  explicit FontBuilder(std::map<int, Glyph> &g) : glyphs(g) {
    Box x = glyph_box(glyphs['x']);
    xheight = x.empty() ? 4.5 : x.y1;
  }

  // Base letter plus accent.
  void accented(int code, int base, Accent a) {
    Glyph g = glyphs[base];
    Box b = glyph_box(g);
    bool upper = base >= 'A' && base <= 'Z';
    double foot = upper ? 9.0 + 0.8 : xheight + 0.8;
    if (base == 'i') {  // dotless i under the accent
      g.strokes.erase(std::remove_if(g.strokes.begin(), g.strokes.end(),
                                     [&](const Stroke &s) { return glyph_box_of(s).y0 > xheight + 0.2; }),
                      g.strokes.end());
      foot = xheight + 0.8;
    }
    if (a == kSlash) {
      add_line(g, b.x0 - 0.3, b.y0 - 0.4, b.x1 + 0.3, b.y1 + 0.4);
    } else {
      add_accent(g, a, b.cx(), foot);
    }
    glyphs[code] = g;
  }

  // Two glyphs side by side (ligatures), the second drawn from `overlap` before the first's advance.
  void pair(int code, int a, int b, double overlap) {
    Glyph g = glyphs[a];
    add_scaled(g, glyphs[b], 1, glyphs[a].advance - overlap, 0);
    g.advance = glyphs[a].advance + glyphs[b].advance - overlap;
    glyphs[code] = g;
  }

  // A small copy of a glyph (superscripts, ordinal indicators), raised to y.
  void small(int code, int base, double s, double y, bool underline) {
    Glyph g;
    add_scaled(g, glyphs[base], s, 0.6, y);
    g.advance = glyphs[base].advance * s + 1.2;
    if (underline) add_line(g, 0.6, y - 0.7, g.advance - 0.6, y - 0.7);
    glyphs[code] = g;
  }

  void rotated(int code, int base) {
    Glyph g;
    const Glyph &src = glyphs[base];
    for (const Stroke &st : src.strokes) {
      Stroke o;
      for (const Pt &p : st) o.push_back({src.advance - p.x, 9.0 - 2.0 - p.y});
      g.strokes.push_back(o);
    }
    g.advance = src.advance;
    glyphs[code] = g;
  }

  // The remaining Latin-1 and technical symbols, drawn from strokes.
  void symbols() {
    const double h = 9.0, xh = xheight;
    Glyph g;
    auto put = [&](int code, double adv) {
      g.advance = adv;
      glyphs[code] = g;
      g = Glyph();
    };
    put(0xA0, glyphs[' '].advance);
    g = glyphs['!'];
    rotated(0xA1, '!');
    g = glyphs['c'];
    { Box b = glyph_box(g); add_line(g, b.cx(), b.y0 - 1, b.cx(), b.y1 + 1); }
    put(0xA2, glyphs['c'].advance);
    g.strokes.push_back({{6.5, 7.8}, {5.5, 8.8}, {4.2, 9.0}, {3.2, 8.4}, {2.8, 7.2}, {3.0, 4.5}, {2.4, 1.4}, {1.2, 0}, {6.8, 0}});
    add_line(g, 1.2, 4.5, 5.2, 4.5);
    put(0xA3, 8.0);
    add_arc(g, 4, 4.5, 2.2, 2.2, 0, 360, 24);
    add_line(g, 1.0, 1.5, 2.4, 2.9); add_line(g, 7.0, 1.5, 5.6, 2.9);
    add_line(g, 1.0, 7.5, 2.4, 6.1); add_line(g, 7.0, 7.5, 5.6, 6.1);
    put(0xA4, 8.0);
    g = glyphs['Y'];
    { Box b = glyph_box(g); add_line(g, b.x0 + 1, 3.2, b.x1 - 1, 3.2); add_line(g, b.x0 + 1, 1.6, b.x1 - 1, 1.6); }
    put(0xA5, glyphs['Y'].advance);
    add_line(g, 1.5, 10, 1.5, 5.5); add_line(g, 1.5, 3.5, 1.5, -1);
    put(0xA6, 3.0);
    {
      Glyph s = glyphs['S'];
      add_scaled(g, s, 0.55, 1.2, 4.2);
      add_scaled(g, s, 0.55, 1.2, -0.6);
      put(0xA7, s.advance * 0.55 + 2.4);
    }
    add_accent(g, kDiaer, 2.0, h - 0.6);
    put(0xA8, 4.0);
    add_arc(g, 5, 4.5, 4.5, 4.5, 0, 360, 36);
    add_arc(g, 5, 4.5, 2.2, 2.2, 40, 320, 16);
    put(0xA9, 10.0);
    small(0xAA, 'a', 0.6, 4.6, true);
    g = glyphs['<'];
    add_scaled(g, glyphs['<'], 1, 2.5, 0);
    put(0xAB, glyphs['<'].advance + 2.5);
    g.strokes.push_back({{1, 5}, {7, 5}, {7, 3}});
    put(0xAC, 8.0);
    g = glyphs['-'];
    put(0xAD, glyphs['-'].advance);
    add_arc(g, 5, 4.5, 4.5, 4.5, 0, 360, 36);
    add_scaled(g, glyphs['R'], 0.45, 5 - glyphs['R'].advance * 0.45 / 2, 2.5);
    put(0xAE, 10.0);
    add_accent(g, kMacron, 2.5, h);
    put(0xAF, 5.0);
    // degree sign
    add_arc(g, 2.2, h - 1.6, 1.4, 1.4, 0, 360, 20);
    put(0xB0, 4.4);
    // plus-minus
    add_line(g, 4, 7.5, 4, 1.5); add_line(g, 1, 4.5, 7, 4.5); add_line(g, 1, 0, 7, 0);
    put(0xB1, 8.0);
    small(0xB2, '2', 0.6, 4.2, false);
    small(0xB3, '3', 0.6, 4.2, false);
    add_accent(g, kAcute, 2.0, h - 0.3);
    put(0xB4, 4.0);
    g = glyphs['u'];
    { Box b = glyph_box(g); add_line(g, b.x0, b.y1, b.x0, -3); }
    put(0xB5, glyphs['u'].advance);
    g.strokes.push_back({{5, 0}, {5, 9}, {2.8, 9}, {1.4, 8.3}, {1, 7}, {1.4, 5.7}, {2.8, 5}, {5, 5}});
    add_line(g, 7, 0, 7, 9); add_line(g, 5, 9, 7, 9);
    put(0xB6, 8.5);
    add_dot(g, 1.5, xh / 2 + 0.5);
    put(0xB7, 3.0);
    add_accent(g, kCedilla, 1.5, 0);
    put(0xB8, 3.5);
    small(0xB9, '1', 0.6, 4.2, false);
    small(0xBA, 'o', 0.6, 4.6, true);
    g = glyphs['>'];
    add_scaled(g, glyphs['>'], 1, 2.5, 0);
    put(0xBB, glyphs['>'].advance + 2.5);
    fraction(0xBC, '1', '4');
    fraction(0xBD, '1', '2');
    fraction(0xBE, '3', '4');
    rotated(0xBF, '?');
    static const struct { int code, base; Accent a; } acc[] = {
      {0xC0, 'A', kGrave}, {0xC1, 'A', kAcute}, {0xC2, 'A', kCirc}, {0xC3, 'A', kTilde}, {0xC4, 'A', kDiaer},
      {0xC5, 'A', kRing}, {0xC7, 'C', kCedilla}, {0xC8, 'E', kGrave}, {0xC9, 'E', kAcute}, {0xCA, 'E', kCirc},
      {0xCB, 'E', kDiaer}, {0xCC, 'I', kGrave}, {0xCD, 'I', kAcute}, {0xCE, 'I', kCirc}, {0xCF, 'I', kDiaer},
      {0xD1, 'N', kTilde}, {0xD2, 'O', kGrave}, {0xD3, 'O', kAcute}, {0xD4, 'O', kCirc}, {0xD5, 'O', kTilde},
      {0xD6, 'O', kDiaer}, {0xD8, 'O', kSlash}, {0xD9, 'U', kGrave}, {0xDA, 'U', kAcute}, {0xDB, 'U', kCirc},
      {0xDC, 'U', kDiaer}, {0xDD, 'Y', kAcute}, {0xE0, 'a', kGrave}, {0xE1, 'a', kAcute}, {0xE2, 'a', kCirc},
      {0xE3, 'a', kTilde}, {0xE4, 'a', kDiaer}, {0xE5, 'a', kRing}, {0xE7, 'c', kCedilla}, {0xE8, 'e', kGrave},
      {0xE9, 'e', kAcute}, {0xEA, 'e', kCirc}, {0xEB, 'e', kDiaer}, {0xEC, 'i', kGrave}, {0xED, 'i', kAcute},
      {0xEE, 'i', kCirc}, {0xEF, 'i', kDiaer}, {0xF1, 'n', kTilde}, {0xF2, 'o', kGrave}, {0xF3, 'o', kAcute},
      {0xF4, 'o', kCirc}, {0xF5, 'o', kTilde}, {0xF6, 'o', kDiaer}, {0xF8, 'o', kSlash}, {0xF9, 'u', kGrave},
      {0xFA, 'u', kAcute}, {0xFB, 'u', kCirc}, {0xFC, 'u', kDiaer}, {0xFD, 'y', kAcute}, {0xFF, 'y', kDiaer},
      {0x178, 'Y', kDiaer},
    };
    for (const auto &e : acc) accented(e.code, e.base, e.a);
    pair(0xC6, 'A', 'E', glyphs['A'].advance * 0.35);
    pair(0xE6, 'a', 'e', glyphs['a'].advance * 0.3);
    pair(0x152, 'O', 'E', glyphs['O'].advance * 0.3);
    pair(0x153, 'o', 'e', glyphs['o'].advance * 0.3);
    g = glyphs['D'];
    { Box b = glyph_box(g); add_line(g, b.x0 - 1, 4.5, b.x0 + 2.5, 4.5); }
    put(0xD0, glyphs['D'].advance);
    g = glyphs['I'];
    { Box b = glyph_box(g); double x = b.cx();
      g.strokes.push_back({{x, 7}, {x + 3.5, 7}, {x + 4.8, 6.2}, {x + 5, 4.8}, {x + 4.6, 3.4}, {x + 3.5, 2.6}, {x, 2.6}}); }
    put(0xDE, glyphs['I'].advance + 5);
    {
      Glyph t;  // sharp s
      t.strokes.push_back({{1, 0}, {1, 7}, {1.6, 8.5}, {3, 9}, {4.4, 8.5}, {5, 7.2}, {4.5, 5.8}, {3.2, 5.2},
                           {5, 4.4}, {5.8, 2.8}, {5.5, 1}, {4.4, 0.1}, {3, 0}});
      t.advance = 7.2;
      glyphs[0xDF] = t;
    }
    g = glyphs['o'];
    { Box b = glyph_box(g); add_line(g, b.x0 + 1, xh + 2.6, b.x1 - 0.5, xh + 3.6);
      g.strokes.push_back({{b.x1 - 0.3, b.y0 + 2}, {b.x1 - 0.1, xh + 1.5}, {b.cx() - 0.5, xh + 4}}); }
    put(0xF0, glyphs['o'].advance);
    add_line(g, 1, 1.5, 6, 6.5); add_line(g, 1, 6.5, 6, 1.5);
    put(0xD7, 7.0);
    add_line(g, 1, 4, 7, 4); add_dot(g, 4, 6.6); add_dot(g, 4, 1.4);
    put(0xF7, 8.0);
    g = glyphs['p'];
    { Box b = glyph_box(g); add_line(g, b.x0, xh, b.x0, 9); }
    put(0xFE, glyphs['p'].advance);
    // diameter sign
    add_arc(g, 4.5, 4.5, 3.6, 3.6, 0, 360, 32);
    add_line(g, 0.6, 0.0, 8.4, 9.0);
    put(0x2300, 9.0);
  }

  void fraction(int code, int num, int den) {
    Glyph g;
    const double s = 0.5;
    add_scaled(g, glyphs[num], s, 0.5, 4.8);
    double x = glyphs[num].advance * s + 0.5;
    add_line(g, x - 0.5, 0.5, x + 2.5, 8.5);
    add_scaled(g, glyphs[den], s, x + 2.0, 0);
    g.advance = x + 2.0 + glyphs[den].advance * s + 0.5;
    glyphs[code] = g;
  }

  void monospace() {
    double pitch = 0;
    for (auto &e : glyphs) pitch = std::max(pitch, e.second.advance);
    pitch = std::min(pitch, glyphs['M'].advance);
    for (auto &e : glyphs) {
      Glyph &g = e.second;
      Box b = glyph_box(g);
      double dx = b.empty() ? 0 : pitch / 2 - b.cx();
      double sx = 1;
      if (!b.empty() && b.x1 - b.x0 > pitch - 0.6) sx = (pitch - 0.6) / (b.x1 - b.x0);
      for (Stroke &s : g.strokes)
        for (Pt &p : s) p.x = (p.x - b.cx()) * sx + b.cx() + dx;
      g.advance = pitch;
    }
  }

private:
  static Box glyph_box_of(const Stroke &s) {
    Glyph g;
    g.strokes.push_back(s);
    return glyph_box(g);
  }

  std::map<int, Glyph> &glyphs;
  double xheight;
};

void utf8_put(std::string &o, int c) {
  if (c < 0x80) {
    o += (char)c;
  } else if (c < 0x800) {
    o += (char)(0xC0 | (c >> 6));
    o += (char)(0x80 | (c & 0x3F));
  } else {
    o += (char)(0xE0 | (c >> 12));
    o += (char)(0x80 | ((c >> 6) & 0x3F));
    o += (char)(0x80 | (c & 0x3F));
  }
}

std::string num(double v) {
  char b[32];
  if (fabs(v) < 5e-5) v = 0;
  snprintf(b, sizeof b, "%.4f", v);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string write_cxf(const std::map<int, Glyph> &glyphs, const char *name) {
  std::string o;
  o += "# Format:            QCad 2 Font\n";
  o += std::string("# Name:              ") + name + "\n";
  o += "# Creator:           mirelkan_fontconv (from Hershey glyph data)\n";
  o += "# Encoding:          Unicode\n";
  o += "# LetterSpacing:     3\n";
  o += "# WordSpacing:       " + num(glyphs.at(' ').advance) + "\n";
  o += "# LineSpacingFactor: 1\n\n";
  for (const auto &e : glyphs) {
    if (e.first == ' ') continue;  // the layout draws spaces from WordSpacing
    char head[32];
    snprintf(head, sizeof head, "[%04X] ", e.first);
    o += head;
    if (e.first > 32 && e.first != 0xA0 && e.first != 0xAD) utf8_put(o, e.first);
    o += "\n# Advance: " + num(e.second.advance) + "\n";
    for (const Stroke &s : e.second.strokes)
      for (size_t i = 0; i + 1 < s.size(); i++)
        o += "L " + num(s[i].x) + "," + num(s[i].y) + "," + num(s[i + 1].x) + "," + num(s[i + 1].y) + "\n";
    o += "\n";
  }
  return o;
}

int convert_cxf(const char *in, const char *out, const char *name, bool mono) {
  std::string text;
  if (!read_file(in, text)) return 1;
  std::map<int, Glyph> glyphs;
  if (!parse_hershey(text, in, glyphs)) return 1;
  FontBuilder fb(glyphs);
  fb.symbols();
  if (mono) fb.monospace();
  return write_atomic(out, write_cxf(glyphs, name)) ? 0 : 1;
}

uint32_t be32(const std::string &s, size_t at) {
  return ((uint32_t)(uint8_t)s[at] << 24) | ((uint32_t)(uint8_t)s[at + 1] << 16) |
         ((uint32_t)(uint8_t)s[at + 2] << 8) | (uint32_t)(uint8_t)s[at + 3];
}

int convert_ttf(const char *in, const char *out) {
  std::string data;
  if (!read_file(in, data)) return 1;
  if (data.size() < 12) { fail("%s: %s", in, "not a TrueType font (file too short)"); return 1; }
  uint32_t tag = be32(data, 0);
  if (tag != 0x00010000 && tag != 0x4F54544F && tag != 0x74727565)
    { fail("%s: %s", in, "not a TrueType font (bad signature)"); return 1; }
  size_t tables = ((uint8_t)data[4] << 8) | (uint8_t)data[5];
  if (tables == 0 || 12 + 16 * tables > data.size())
    { fail("%s: %s", in, "damaged TrueType table directory"); return 1; }
  bool has_glyf = false, has_cmap = false;
  for (size_t i = 0; i < tables; i++) {
    size_t rec = 12 + 16 * i;
    uint32_t t = be32(data, rec), off = be32(data, rec + 8), len = be32(data, rec + 12);
    if ((uint64_t)off + len > data.size()) { fail("%s: %s", in, "a TrueType table lies outside the file"); return 1; }
    if (t == 0x676C7966 || t == 0x43464620) has_glyf = true;
    if (t == 0x636D6170) has_cmap = true;
  }
  if (!has_glyf || !has_cmap) { fail("%s: %s", in, "the font has no glyph or character map table"); return 1; }
  return write_atomic(out, data) ? 0 : 1;
}

// Cell rows above the baseline: the face is set so that its capitals and ascenders fit them.
constexpr int kCellRows = 14;
constexpr int kBaselineRow = 11;

int convert_bitmap(const char *in, const char *out) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) { fail("%s: %s", in, "FreeType cannot be initialised"); return 1; }
  FT_Face face;
  if (FT_New_Face(lib, in, 0, &face) != 0) { fail("%s: %s", in, "not a font FreeType can open"); FT_Done_FreeType(lib); return 1; }
  uint8_t glyphs[224][kCellRows];
  memset(glyphs, 0, sizeof glyphs);
  for (int cp = 33; cp <= 255; cp++) {
    uint8_t *g = glyphs[cp - 32];
    if (cp >= 127 && cp <= 159) {
      // hollow box
      for (int r = 2; r <= 11; r++) g[r] = (r == 2 || r == 11) ? 0xFC : 0x84;
      continue;
    }
    if (cp == 160 || cp == 173) continue;
    // Glyphs whose ink is wider than the 7 usable columns are rendered narrower until it fits.
    bool loaded = false;
    for (int width = 11; width >= 7; width--) {
      FT_Set_Pixel_Sizes(face, (FT_UInt)width, 13);
      loaded = FT_Load_Char(face, (FT_ULong)cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0;
      if (!loaded || face->glyph->bitmap.width <= 7) break;
    }
    if (!loaded) continue;
    FT_GlyphSlot s = face->glyph;
    const FT_Bitmap &bm = s->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    int width = (int)bm.width;
    // Centre the ink in the 7 usable columns when it would not otherwise fit.
    int left = s->bitmap_left;
    if (left < 0) left = 0;
    if (left + width > 7) left = 7 - width > 0 ? 7 - width : 0;
    int top = kBaselineRow - s->bitmap_top;
    // Tall glyphs (accented capitals) move down to keep their accent, never below the cell.
    if (top < 0) top = 0;
    for (int row = 0; row < (int)bm.rows; row++) {
      int y = top + row;
      if (y >= kCellRows) break;
      const uint8_t *src = bm.buffer + row * bm.pitch;
      for (int col = 0; col < width; col++) {
        int x = left + col;
        if (x > 6) break;
        if (src[col >> 3] & (0x80 >> (col & 7))) g[y] |= (uint8_t)(0x80 >> x);
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  std::string text =
      "// Generated at build time by mirelkan_fontconv from the interface face; do not edit.\n"
      "#include <cstdint>\n\n"
      "extern const uint8_t kUiBitmapGlyphs[224][14];\n"
      "const uint8_t kUiBitmapGlyphs[224][14] = {\n";
  char line[160];
  for (int i = 0; i < 224; i++) {
    int n = snprintf(line, sizeof line, "    {");
    for (int r = 0; r < kCellRows; r++)
      n += snprintf(line + n, sizeof line - (size_t)n, "0x%02X%s", glyphs[i][r], r + 1 < kCellRows ? ", " : "");
    snprintf(line + n, sizeof line - (size_t)n, "},  // %d\n", i + 32);
    text += line;
  }
  text += "};\n";
  return write_atomic(out, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 5 && strcmp(argv[1], "cxf") == 0 && (argc == 5 || (argc == 6 && strcmp(argv[5], "--mono") == 0)))
    return convert_cxf(argv[2], argv[3], argv[4], argc == 6);
  if (argc == 4 && strcmp(argv[1], "ttf") == 0) return convert_ttf(argv[2], argv[3]);
  if (argc == 4 && strcmp(argv[1], "bitmap") == 0) return convert_bitmap(argv[2], argv[3]);
  fprintf(stderr,
          "usage: mirelkan_fontconv cxf INPUT.jhf OUTPUT.cxf NAME [--mono]\n"
          "       mirelkan_fontconv ttf INPUT.ttf OUTPUT.ttf\n"
          "       mirelkan_fontconv bitmap INPUT.ttf OUTPUT.cpp\n");
  return 2;
}
