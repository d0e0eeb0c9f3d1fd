// Polyline fit record: vertex records, segment widths and the MIRELKAN_PEDIT extended data.
#include "model/pline_fit_ops.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The format string in pline_fit_write_xdata spells out the same name. The two must stay equal, or
// blocks written here are skipped on reading.
const char kAppName[] = "MIRELKAN_PEDIT";

// Reads the leading word and then numeric fields, strtod/strtol style (blanks skipped).
struct FieldReader {
  const char *p;
  // This is a prefix test, so "V" also accepts a longer word; the number read that follows is what
  // rejects it. On a mismatch p stays where it was.
  bool word(const char *w) {
    const size_t n = std::strlen(w);
    if (std::strncmp(p, w, n) != 0) return false;
    p += n;
    return true;
  }
  bool number(double *out) {
    char *end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    *out = v;
    return true;
  }
  bool integer(long long *out) {
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) return false;
    p = end;
    *out = v;
    return true;
  }
  // Overflow yields the largest value instead of failing, so the caller must check the range, as
  // read_line does with kPlineFitMaxRecords.
  bool index(unsigned long long *out) {
    char *end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p) return false;
    p = end;
    *out = v;
    return true;
  }
};

// Once fitted, the entity's vertices are the generated curve, and the records then belong to the
// control vertices instead.
uint64_t needed_records(const EntityRecord *e, const PlineFitData *f) {
  return f->mode != 0 ? f->control_count : e->vertex_count;
}

// Only ever grows. The new tail is zeroed, meaning no width and no tangent set, and the array may
// move, so pointers into records must be fetched again afterwards.
void grow_records(PlineFitData *f, uint64_t n) {
  if (f->record_count >= n) return;
  f->records = static_cast<PlineVertexData *>(mem_realloc_checked(f->records, n * sizeof(PlineVertexData)));
  std::memset(f->records + f->record_count, 0, (n - f->record_count) * sizeof(PlineVertexData));
  f->record_count = n;
}

// The record, created all-zero when missing. While a block is read the vertex records are not
// grown to the vertex count: a fitted polyline's vertices are its generated curve, and growing
// to them before META and F lines set the mode would add records the writer never wrote.
PlineFitData *fit_record(EntityRecord *e) {
  if (e->fit == nullptr) {
    e->fit = static_cast<PlineFitData *>(mem_realloc_checked(nullptr, sizeof(PlineFitData)));
    std::memset(e->fit, 0, sizeof(PlineFitData));
  }
  return e->fit;
}

// Applies one string of the block. Nothing is stored unless all fields of the line parse, so a
// damaged line leaves the record as it was and does not even create one.
void read_line(EntityRecord *e, const char *text) {
  FieldReader r{text};
  if (r.word("META")) {
    long long mode, ltgen;
    if (r.integer(&mode) && r.integer(&ltgen)) {
      PlineFitData *f = fit_record(e);
      // An unknown mode is treated as unfitted; pline_fit_read_xdata then drops the control
      // vertices that came with it.
      f->mode = (mode == 0 || mode == 1 || mode == 2) ? static_cast<int32_t>(mode) : 0;
      f->linetype_generation = ltgen != 0 ? 1 : 0;
    }
    return;
  }
  r = FieldReader{text};
  if (r.word("V")) {
    unsigned long long idx;
    double sw, ew, ang;
    long long set;
    // The index limit is tested before growing, so a bad index cannot demand a huge array. V lines
    // may skip indices: "V 5 ..." on an empty record makes six entries, with 0 to 4 left zero.
    if (r.index(&idx) && r.number(&sw) && r.number(&ew) && r.number(&ang) && r.integer(&set) &&
        idx < kPlineFitMaxRecords && std::isfinite(sw) && std::isfinite(ew) && std::isfinite(ang) && sw >= 0 &&
        ew >= 0) {
      PlineFitData *f = fit_record(e);
      grow_records(f, idx + 1);
      f->records[idx] = PlineVertexData{sw, ew, ang, static_cast<uint8_t>(set != 0 ? 1 : 0)};
    }
    return;
  }
  r = FieldReader{text};
  if (r.word("F")) {
    double x, y, z, b;
    if (r.number(&x) && r.number(&y) && r.number(&z) && r.number(&b) && std::isfinite(x) && std::isfinite(y) &&
        std::isfinite(z) && std::isfinite(b)) {
      PlineFitData *f = fit_record(e);
      // F lines carry no index: their order in the block is the order of the control polygon, and
      // those past the limit are ignored.
      if (f->control_count >= kPlineFitMaxControl) return;
      f->control = static_cast<Vertex4 *>(mem_realloc_checked(f->control, (f->control_count + 1) * sizeof(Vertex4)));
      f->control[f->control_count++] = Vertex4{x, y, z, b};
    }
  }
}

}  // namespace

// Calling this may move the records array, but the PlineFitData itself stays in place once it
// exists.
PlineFitData *pline_fit_get(EntityRecord *entity) {
  PlineFitData *f = fit_record(entity);
  grow_records(f, needed_records(entity, f));
  return f;
}

void pline_segment_width(const EntityRecord *entity, uint64_t i, double *start_width, double *end_width) {
  *start_width = 0;
  *end_width = 0;
  const PlineFitData *f = entity->fit;
  if (f == nullptr || f->record_count == 0 || f->records == nullptr) return;
  // A spline has one even taper from the first record's start width to the last control vertex's
  // end width; widths in between are ignored. With widths 2 and 6 and an open curve of 5 vertices
  // there are 4 segments, and segment 1 runs from 3 to 4.
  if (f->mode == 2 && f->control_count > 0) {
    const uint64_t c = f->control_count;
    const double w0 = f->records[0].start_width;
    const double w1 = c - 1 < f->record_count ? f->records[c - 1].end_width : 0;
    const uint64_t n = entity->vertex_count;
    uint64_t segs = entity->closed ? n : (n > 0 ? n - 1 : 0);
    // Keeps the divisions below away from zero when there are fewer than two vertices.
    if (segs < 1) segs = 1;
    *start_width = w0 + (w1 - w0) * static_cast<double>(i) / static_cast<double>(segs);
    *end_width = w0 + (w1 - w0) * static_cast<double>(i + 1) / static_cast<double>(segs);
    return;
  }
  // Each record covers two displayed segments, split at the mean width. Segment 5 is the second
  // half of record 2; if that record goes from 1 to 3, segment 4 runs from 1 to 2 and segment 5
  // from 2 to 3.
  if (f->mode == 1) {
    const uint64_t k = i / 2;
    if (k >= f->record_count) return;
    const PlineVertexData &r = f->records[k];
    const double mid = (r.start_width + r.end_width) / 2;
    if (i % 2 == 0) {
      *start_width = r.start_width;
      *end_width = mid;
    } else {
      *start_width = mid;
      *end_width = r.end_width;
    }
    return;
  }
  if (i < f->record_count) {
    *start_width = f->records[i].start_width;
    *end_width = f->records[i].end_width;
  }
}

void pline_fit_write_xdata(FILE *out, const EntityRecord *entity) {
  const PlineFitData *f = entity->fit;
  if (out == nullptr || f == nullptr) return;
  // Seventeen significant digits let each finite double read back as the same value.
  std::fprintf(out, "1001\nMIRELKAN_PEDIT\n1000\nMETA %d %d\n", static_cast<int>(f->mode),
               static_cast<int>(f->linetype_generation));
  for (uint64_t i = 0; i < f->record_count; ++i) {
    const PlineVertexData &r = f->records[i];
    std::fprintf(out, "1000\nV %zu %.17g %.17g %.17g %d\n", static_cast<size_t>(i), r.start_width, r.end_width,
                 r.tangent_angle, static_cast<int>(r.tangent_set));
  }
  for (uint64_t i = 0; i < f->control_count; ++i) {
    const Vertex4 &v = f->control[i];
    std::fprintf(out, "1000\nF %.17g %.17g %.17g %.17g\n", v.x, v.y, v.z, v.w);
  }
}

// F lines append to whatever control vertices the entity already holds, so this is meant for an
// entity whose block has not been read yet.
void pline_fit_read_xdata(EntityRecord *entity) {
  const PreservedRecord *kept = entity->preserved;
  if (kept == nullptr) return;
  bool open = false;
  for (uint64_t i = 0; i < kept->groups.count; ++i) {
    const DxfGroup &g = kept->groups.items[i];
    const char *text = g.value != nullptr ? g.value : "";
    if (g.code == 1001) {
      // A 1001 group starts the data of another application, so any other name closes the block
      // and its 1000 strings are passed over.
      open = std::strcmp(text, kAppName) == 0;
      continue;
    }
    if (open && g.code == 1000) read_line(entity, text);
  }
  PlineFitData *f = entity->fit;
  if (f == nullptr) return;
  // Checked only after the whole block is read, since META and F lines together decide it. A
  // fitted mode needs at least two control vertices; otherwise the polyline counts as unfitted and
  // holds no control array.
  if (f->mode == 0 || f->control_count <= 1) {
    f->mode = 0;
    mem_realloc_checked(f->control, 0);
    f->control = nullptr;
    f->control_count = 0;
  }
  // The mode is settled by now, so the count comes from the right vertices, and entries with no V
  // line become zero.
  grow_records(f, needed_records(entity, f));
}
